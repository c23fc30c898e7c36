// Linking shaders to a mesh (one interleaved vertex buffer per shader) and drawing it.
#include "scene/Mesh.h"

#include "core/EngineState.h"
#include "core/Log.h"
#include "render/FrameBuffer.h"
#include "render/HashString.h"
#include "render/Shader.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

// Texture unit of a sampler kind, or -1 for kinds that bind nothing.
int samplerUnit(int kind)
{
    // Tex0 to Tex3 use the unit equal to the kind, which is the unit draw binds them to with
    // GL_TEXTURE0 + kind; Depth uses 4 and TexLightMap uses 5, as draw does.
    if (kind >= Tex0 && kind <= Tex3)
        return kind;
    if (kind == Depth)
        return 4;
    if (kind == TexLightMap)
        return 5;
    return -1;
}

GLuint glTexture(const Texture& texture)
{
    // An empty entry binds no texture: the sampler then reads zero.
    return texture.id == kNoTexture ? 0 : texture.id;
}

void sendMaterial(GLuint program, const Material& m)
{
    auto sendFloat = [&](const char* uniformName, float value) {
        const GLint location = glGetUniformLocation(program, uniformName);
        // A uniform the program does not declare has location -1 and is skipped, so a shader may
        // read any subset of the material parameters.
        if (location != -1)
            glUniform1f(location, value);
    };
    sendFloat("matDiffuse", m.diffuse);
    const GLint specular = glGetUniformLocation(program, "matSpecular");
    // Sends three floats starting at specular.x, so it depends on x, y and z lying next to each
    // other in memory.
    if (specular != -1)
        glUniform3fv(specular, 1, &m.specular.x);
    sendFloat("matShininess", m.shininess);
    sendFloat("edgeWidth", m.edgeWidth);
    sendFloat("edgeOverhang", m.edgeOverhang);
    sendFloat("dgA", m.dgA);
    sendFloat("dgB", m.dgB);
    sendFloat("dgC", m.dgC);
    sendFloat("dgD", m.dgD);
    sendFloat("creaseThreshold", m.creaseThreshold);
    sendFloat("renderSilhouettes", m.renderSilhouettes);
}

void sendUniform(GLuint program, const UniformValue& value)
{
    const GLint location = glGetUniformLocation(program, value.name.c_str());
    // The type code selects the GL call: 0 float, 1 vec3, 2 vec4, 3 mat3, 4 mat4. Matrices go
    // without transpose, matching the column-major order the setUniform methods store. Any other
    // code sends nothing.
    switch (value.type) {
    case 0:
        glUniform1f(location, value.data[0]);
        break;
    case 1:
        glUniform3fv(location, 1, value.data);
        break;
    case 2:
        glUniform4fv(location, 1, value.data);
        break;
    case 3:
        glUniformMatrix3fv(location, 1, GL_FALSE, value.data);
        break;
    case 4:
        glUniformMatrix4fv(location, 1, GL_FALSE, value.data);
        break;
    default:
        break;
    }
}

}  // namespace

// The shader and its buffer are appended at the same index, so draw finds the buffer through the
// shader's position in linkedShaders.
void Mesh::linkShader(Shader* shader)
{
    linkedShaders.push_back(shader);
    // c is the number of floats in one interleaved vertex. For example, position 3 + UV0 2 +
    // normal 3 gives c = 8, and the stride pushed below is 4 x 8 = 32 bytes.
    int c = 0;
    for (const ShaderAttribute& attribute : shader->attributes)
        c += attribute.components;
    const size_t corners = static_cast<size_t>(3 * triangleCount);
    std::vector<float> staging(corners * static_cast<size_t>(c));
    int off = 0;
    for (const ShaderAttribute& wanted : shader->attributes) {
        const auto found = std::find_if(attributes.begin(), attributes.end(),
                                        [&](const MeshAttribute& a) { return a.type == wanted.type; });
        if (found == attributes.end())
            errorLog << "Mesh " << name << "doesn't contain attribute no " << wanted.type << std::endl;
        const int components = found->components;
        if (components != 3 && components != 2)
            errorLog << "Wrong attribute size: " << components << std::endl;
        // Component k of corner j lands at j * c + off + k. With c = 8 and the UV at off 3, the v
        // of corner 2 goes to index 2 * 8 + 3 + 1 = 20.
        for (size_t j = 0; j < corners; ++j)
            for (int k = 0; k < components; ++k)
                staging[j * static_cast<size_t>(c) + static_cast<size_t>(off + k)] =
                    found->data[j * static_cast<size_t>(components) + static_cast<size_t>(k)];
        off += components;
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    vertexBuffers.push_back({buffer, 0, 4 * c});
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)), staging.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Finds the linked copy of the shader by program and makes it current. For each draw range it then
// sets the attribute pointers, the per-mesh uniforms, the material and the samplers, and issues
// the draw. Finally it clears the bindings it made.
void Mesh::draw(const Shader& shader)
{
    glBindVertexArray(1);
    int linked = -1;
    // The search does not stop at a match, so when one program was linked twice the later link and
    // its buffer are used.
    for (size_t i = 0; i < linkedShaders.size(); ++i)
        if (linkedShaders[i]->program == shader.program)
            linked = static_cast<int>(i);
    if (linked < 0)
        errorLog << "Shader " << shader.name << " not linked with mesh " << name << std::endl;
    Shader& s = *linkedShaders[static_cast<size_t>(linked)];
    const MeshVertexBuffer& b = vertexBuffers[static_cast<size_t>(linked)];
    // A shader with the Adjacency feature draws through the element buffer built at load time
    // instead of drawing the flat corner arrays.
    const bool adjacency = std::find(s.features.begin(), s.features.end(), Adjacency) != s.features.end();
    if (adjacency && adjacencyBuffer == 0)
        errorLog << "scene: mesh " << name << " is drawn with adjacency but was loaded without it" << std::endl;
    s.makeCurrent();

    std::vector<GLuint> enabled;
    for (const MeshPart& part : parts) {
        if (part.materialIndex < 0 || part.materialIndex >= static_cast<int>(materials.size()))
            errorLog << "scene: mesh " << name << ": draw range uses material " << part.materialIndex << " of "
                     << materials.size() << std::endl;
        const Material& m = materials[static_cast<size_t>(part.materialIndex)];
        const int first = part.firstTriangle;
        const int n = part.endTriangle - part.firstTriangle;

        // Offsets follow the shader's attribute order, which is the order linkShader packed them
        // in. After the last attribute, off equals c.
        int off = 0;
        for (const ShaderAttribute& attribute : s.attributes) {
            glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
            GLuint location = 0;
            switch (attribute.type) {
            case InPos: location = 0; break;
            case InUV0: location = 1; break;
            case InNormal: location = 4; break;
            case InUVLightMap: location = 6; break;
            default:
                errorLog << "Unsupported attribute no: " << attribute.type << std::endl;
            }
            glVertexAttribPointer(location, attribute.components, GL_FLOAT, GL_FALSE, b.stride,
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(4 * off)));
            glEnableVertexAttribArray(location);
            // Each location is recorded once, so the cleanup after the loop disables every
            // location that any range enabled.
            if (std::find(enabled.begin(), enabled.end(), location) == enabled.end())
                enabled.push_back(location);
            off += attribute.components;
        }

        // Each uniform the shader declares is looked up among the mesh's stored values by the hash
        // of its name. setUniform* or setMatrixSet has to store it before the mesh is drawn.
        for (const UniformDecl& decl : s.uniforms) {
            const auto stored = uniforms.find(hashString(decl.name));
            if (stored == uniforms.end())
                errorLog << "Uniform " << decl.name << " not found in mesh " << name << std::endl;
            sendUniform(s.program, stored->second);
        }

        // Sent per range because each range carries its own material.
        sendMaterial(s.program, m);

        for (int kind : s.samplers) {
            if (kind >= Tex0 && kind <= Tex3) {
                // Sampler "Tex" + kind reads the material texture with the same index on the unit
                // of the same number; for example, Tex2 reads textures[2] on unit 2.
                glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + kind));
                glUniform1i(glGetUniformLocation(s.program, ("Tex" + std::to_string(kind)).c_str()), kind);
                glBindTexture(GL_TEXTURE_2D, glTexture(m.textures[static_cast<size_t>(kind)]));
            } else if (kind == Depth) {
                const FrameBuffer* fbo = engine().currentFrameBuffer;
                bool bound = false;
                // The depth texture comes from a DEPTH attachment of the frame buffer in use, not
                // from the material. If there are several, the last one stays bound.
                if (fbo) {
                    for (const FboAttachment& attachment : fbo->attachments) {
                        if (attachment.kind != DEPTH)
                            continue;
                        glActiveTexture(GL_TEXTURE4);
                        glUniform1i(glGetUniformLocation(s.program, "Depth"), 4);
                        glBindTexture(GL_TEXTURE_2D, attachment.texture);
                        bound = true;
                    }
                }
                if (!bound)
                    errorLog << "Depth not provided by currently used FBO: \"" << (fbo ? fbo->name : std::string())
                             << "\" when rendering mesh \"" << name << "\"" << std::endl;
            } else if (kind == TexLightMap) {
                glActiveTexture(GL_TEXTURE5);
                glUniform1i(glGetUniformLocation(s.program, "TexLightMap"), 5);
                // The lightmap sampler reads material texture slot 1 on unit 5.
                glBindTexture(GL_TEXTURE_2D, glTexture(m.textures[1]));
            }
        }

        if (adjacency) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, adjacencyBuffer);
            // Each triangle takes six indices of four bytes, 24 bytes. A range starting at
            // triangle 10 begins 240 bytes into the buffer and draws 6n indices.
            glDrawElements(GL_TRIANGLES_ADJACENCY, 6 * n, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(24) * static_cast<uintptr_t>(first)));
        } else {
            // Triangle i is vertices 3i to 3i + 2 of the de-indexed arrays, so a range is a plain
            // slice starting at corner 3 * first.
            glDrawArrays(GL_TRIANGLES, 3 * first, 3 * n);
        }
    }

    // Leaves no buffer, attribute array or sampler texture of this mesh bound, with unit 0 active.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint location : enabled)
        glDisableVertexAttribArray(location);
    // Clears the same units that the binding loop used, mapped through samplerUnit.
    for (int kind : s.samplers) {
        const int unit = samplerUnit(kind);
        if (unit < 0)
            continue;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}
