/*
 * The pass program is built through ProgramBuild: a failure at create is fatal, while on reload it
 * is logged and the program in use is kept. Each apply makes the program current and binds the
 * source attachments named by inputs, then the look-up textures and the uniform blocks. It draws
 * the six-vertex quad with culling and depth test off and turns them back on afterwards.
 * engine().currentShader is cleared because glUseProgram here replaces whatever
 * Shader::makeCurrent left in use, so the next Shader call binds its own program again.
 */
#include "render/PostProcess.h"

#include "core/EngineState.h"
#include "core/Log.h"
#include "render/FrameBuffer.h"
#include "render/ProgramBuild.h"
#include "render/TextFile.h"
#include "render/UniformBlock.h"

#include <GL/glew.h>

namespace {

// Builds the pass program from its fragment source and the shared pass vertex shader; 0 when a
// rebuild gave up.
GLuint buildPass(const std::string& passName, BuildFailure failure)
{
    const std::string path = "shaders/" + passName + ".frag";
    const std::string source = readTextFile(path, true);
    // The shared vertex shader enters unowned, so a rebuild that gives up deletes only its own
    // fragment stage and keeps the shader that every pass links.
    ProgramBuild build{failure, "Post processing pass " + passName,
                       {{engine().postProcessVertexShader, false, "shaders/postProcess.vert"}}, {}};
    if (!compileStage(build, GL_FRAGMENT_SHADER, path, source, "Failed to compile post processing shader:\n"))
        return 0;
    return linkStages(build, "Failed to link post processing shader:\n");
}

void bindInputs(const FrameBuffer& source, const std::string& passName, int kind, const char* kindName, int unit,
                const char* sampler, GLuint program)
{
    bool found = false;
    // Every attachment of the requested kind is bound to the same unit and sampler, so when a
    // framebuffer has two of one kind, the later one in attachment order is the one sampled.
    for (const FboAttachment& attachment : source.attachments) {
        if (attachment.kind != kind)
            continue;
        found = true;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glUniform1i(glGetUniformLocation(program, sampler), unit);
        glBindTexture(GL_TEXTURE_2D, attachment.texture);
    }
    if (!found)
        errorLog << kindName << " not provided by used FBO: \"" << source.name << "\" when performing post processing \""
                 << passName << "\"" << std::endl;
}

}  // namespace

void PostProcess::create(const std::string& passName, const std::vector<int>& passInputs)
{
    name = passName;
    inputs = passInputs;
    program = buildPass(name, BuildFailure::Fatal);
}

void PostProcess::reload()
{
    const GLuint rebuilt = buildPass(name, BuildFailure::Logged);
    if (rebuilt)
        program = rebuilt;
}

void PostProcess::addUniformBlock(UniformBlock* block)
{
    blocks.push_back(block);
}

void PostProcess::addTexture3D(const std::string& fileName)
{
    // The element is appended first and then loaded through back(), so the texture being loaded is
    // the vector's own element.
    lookupTextures.push_back(Texture3D{0});
    Texture3D::load(lookupTextures.back(), fileName);
}

void PostProcess::apply(const FrameBuffer& source)
{
    engine().currentShader = nullptr;
    glUseProgram(program);

    // COLOR8 and COLOR16 share unit 0 and the "Color" sampler, so listing both leaves the later
    // one bound. Values in inputs other than the three kinds are skipped.
    for (int kind : inputs) {
        if (kind == COLOR8)
            bindInputs(source, name, COLOR8, "Color8", 0, "Color", program);
        else if (kind == COLOR16)
            bindInputs(source, name, COLOR16, "Color16", 0, "Color", program);
        else if (kind == DEPTH)
            bindInputs(source, name, DEPTH, "Depth", 1, "Depth", program);
    }

    for (size_t i = 0; i < lookupTextures.size(); ++i) {
        // Units start at 10, clear of units 0 and 1 used by Color and Depth: the third look-up
        // texture is "Tex3D2" on unit 12.
        const int unit = 10 + static_cast<int>(i);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glUniform1i(glGetUniformLocation(program, ("Tex3D" + std::to_string(i)).c_str()), unit);
        glBindTexture(GL_TEXTURE_3D, lookupTextures[i].id);
    }

    for (UniformBlock* block : blocks) {
        const GLuint index = glGetUniformBlockIndex(program, block->name.c_str());
        if (index == GL_INVALID_INDEX)
            infoLog << "UBO \"" << block->name << "\" not used by Post Processing: \"" << name << "\"" << std::endl;
        // The block is uploaded on every run, whether or not this pass declares it.
        block->upload();
        // With the invalid index GL refuses this call and nothing changes.
        glUniformBlockBinding(program, index, static_cast<GLuint>(block->binding));
    }

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, engine().quadVbo);
    glEnableVertexAttribArray(0);
    // Each vertex is 20 bytes: three position floats at offset 0 and two texture-coordinate floats
    // at offset 12. Six vertices make the two triangles of the full-screen quad.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_TRUE, 20, reinterpret_cast<const void*>(12));
    glDrawArrays(GL_TRIANGLES, 0, 6);

    // Afterwards the buffer and attributes are unbound, texture unit 0 is made active again, and
    // culling and depth testing are re-enabled.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}
