// Meshes linked to test shaders and drawn into a framebuffer on the real GL stack, read back.
#include "scene/Mesh.h"

#include "core/EngineState.h"
#include "render/FrameBuffer.h"
#include "render/Shader.h"

#include "GlTestContext.h"
#include "MeshFixtures.h"
#include "SceneTestSupport.h"
#include "TestJpeg.h"

#include <ImfRgbaFile.h>

#include <array>

// Mesa's llvmpipe leaves two small blocks of its rasterizer threads behind once it has drawn,
// which LeakSanitizer reports at exit without a usable stack; leaks of our own code are caught by
// the unit tests of the same code.
extern "C" const char* __lsan_default_options()
{
    // LeakSanitizer calls this hook at startup and parses the returned string as its options, so
    // leak checking is off for every test in this binary, not just around the draws.
    return "detect_leaks=0";
}

namespace {

using scenetest::writeFile;

// Width and height of every attachment and of the viewport. The quad spans -0.8..0.8 in clip
// space, which is pixels 6.4..57.6, so probes at 16 and 48 land inside it and (2, 62) lands
// outside.
constexpr int kSize = 64;
// Passed as both parent names to loadFromFbx; with it the node is looked up among the root's
// children, as the load tests' lookup cases show.
const std::string kNull = "null";

class MeshGlTest : public scenetest::SceneTest {
protected:
    // Runs before each test so engine and GL state left by an earlier test cannot reach this one.
    void SetUp() override
    {
        SceneTest::SetUp();
        REQUIRE_GL_CONTEXT();
        // draw records the shader it binds in engine().currentShader (the first test checks this),
        // so a pointer left by an earlier test, whose Shader is already destroyed, is cleared
        // first; the framebuffer pointer likewise.
        engine().currentShader = nullptr;
        engine().currentFrameBuffer = nullptr;
        // glGetError hands back one queued error per call, so this loop empties the queue and each
        // test's later GL_NO_ERROR check sees only its own calls.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // The quad fixture as two screen triangles: a lower-left (a, b, c) and an upper-right
    // (c, b, d), material 0 on the first and 1 on the second.
    FbxScene screenScene()
    {
        // Starts from the scene with an animation stack that the loader needs, then reshapes the
        // fixture mesh.
        FbxScene scene = scenetest::animatedScene();
        scenetest::addQuadNode(scene, "quad", 0, {"first", "second"});
        FbxMesh& mesh = scene.meshes[0];
        // Corners a, b, c, d at (-0.8,-0.8), (0.8,-0.8), (-0.8,0.8), (0.8,0.8): under an identity
        // matrix the diagonal b-c splits the quad, so pixel (16, 16) falls in the first triangle
        // and (48, 48) in the second.
        mesh.controlPoints = {{-0.8, -0.8, 0}, {0.8, -0.8, 0}, {-0.8, 0.8, 0}, {0.8, 0.8, 0}};
        // Per-polygon materials 0 and 1 give two draw ranges of one triangle each, so each
        // triangle shows its own material's values.
        mesh.materialSets[0].mappingMode = kFbxMapByPolygon;
        mesh.materialSets[0].index = {0, 1};
        return scene;
    }

    // Leaves target bound for drawing and reading and registered as the engine's current
    // framebuffer. Pass depth = false for a colour-only target, which the depth-sampler fatal case
    // needs.
    void makeTarget(FrameBuffer& target, bool depth = true)
    {
        std::vector<FboAttachmentDesc> descriptors = {{COLOR8, 0, kSize, kSize}};
        if (depth)
            descriptors.push_back({DEPTH, 0, kSize, kSize});
        // This name is the one the depth fatal message quotes.
        target.create("Test FBO", 1.0f, descriptors);
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        // draw looks up the Depth sampler's texture through this pointer, which is why the sampler
        // test overwrites it after this call while target stays bound.
        engine().currentFrameBuffer = &target;
        glViewport(0, 0, kSize, kSize);
        // Mid grey reads back as 128 (0.5 × 255 rounded), the value expected wherever nothing is
        // drawn.
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // RGBA bytes of one pixel of the bound framebuffer.
    std::array<int, 4> pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        // Reads the bound framebuffer with the origin at the bottom-left, so y = 16 is near the
        // bottom edge.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
};

// A tolerance of 2 per channel absorbs float-to-byte rounding, e.g. 0.25 × 255 = 63.75 expected as
// 64.
void expectPixel(std::array<int, 4> got, std::array<int, 4> wanted, const char* where)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[static_cast<size_t>(i)], wanted[static_cast<size_t>(i)], 2) << where << " channel " << i;
}

// Mat4{} starts as all zeros; with ones on the diagonal gl_Position equals inPos, so control
// points are clip coordinates directly.
Mat4 identity()
{
    Mat4 m{};
    for (int i = 0; i < 4; ++i)
        m.at(i, i) = 1.0f;
    return m;
}

// Declares inNormal (location 4) before inPos (location 0); the first test's stride 24 and normal
// offset 12 show the linked buffer still stores position first.
const char* const kFlatVert = R"(#version 150
#extension GL_ARB_explicit_attrib_location : require
//<attributes>
layout(location = 4) in vec3 inNormal;
layout(location = 0) in vec3 inPos;
//</attributes>
//<u>
uniform mat4 mvpMat;
uniform float fade;
//</u>
out vec3 vPos;
out vec3 vNormal;
void main()
{
    vPos = inPos;
    vNormal = inNormal;
    gl_Position = mvpMat * vec4(inPos, 1.0);
}
)";

// Writes red = matDiffuse, green = fade + matSpecular.g, blue = normal z, so each triangle's
// colour shows which material and which per-mesh uniform reached it.
const char* const kFlatFrag = R"(#version 150
in vec3 vNormal;
uniform float matDiffuse;
uniform vec3 matSpecular;
//<u>
uniform float fade;
//</u>
out vec4 outColour;
void main()
{
    outColour = vec4(matDiffuse, fade + matSpecular.g, vNormal.z, 1.0);
}
)";

// Colours each triangle by the x of the far vertices its adjacency entries name.
const char* const kEdgeGeom = R"(#version 150
layout(triangles_adjacency) in;
layout(triangle_strip, max_vertices = 3) out;
in vec3 vPos[];
in vec3 vNormal[];
out vec3 gFar;
void main()
{
    vec3 far = vec3(vPos[1].x, vPos[3].x, vPos[5].x) * 0.5 + 0.5;
    for (int i = 0; i < 6; i += 2) {
        gl_Position = gl_in[i].gl_Position;
        gFar = far;
        EmitVertex();
    }
    EndPrimitive();
}
)";

const char* const kEdgeFrag = R"(#version 150
in vec3 gFar;
out vec4 outColour;
void main()
{
    outColour = vec4(gFar, 1.0);
}
)";

// Passes positions straight to clip space, so the sampler test sets no matrix uniform before
// drawing with it.
const char* const kSampledVert = R"(#version 150
#extension GL_ARB_explicit_attrib_location : require
//<attributes>
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec2 inUV0;
//</attributes>
void main()
{
    gl_Position = vec4(inPos, 1.0);
}
)";

// Samples every texture at its centre: red from the diffuse map, green from the lightmap, blue
// from the depth texture.
const char* const kSampledFrag = R"(#version 150
uniform sampler2D Tex0;
uniform sampler2D Depth;
uniform sampler2D TexLightMap;
out vec4 outColour;
void main()
{
    vec2 centre = vec2(0.5);
    outColour = vec4(texture(Tex0, centre).r, texture(TexLightMap, centre).r, texture(Depth, centre).r, 1.0);
}
)";

}  // namespace

TEST_F(MeshGlTest, RangesDrawWithTheirMaterialsAndPerMeshUniforms)
{
    writeFile("shaders/flat.vert", kFlatVert);
    writeFile("shaders/flat.frag", kFlatFrag);
    FbxScene scene = screenScene();
    Mesh mesh;
    // Normal is requested before position; the buffer layout checked below does not follow this
    // order.
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestNormal, RequestPosition});
    mesh.materials[0].diffuse = 0.25f;
    mesh.materials[1].diffuse = 0.75f;
    // Material 0 keeps its default specular; its green of 128 below shows that default adds 0.
    mesh.materials[1].specular = {0.0f, 0.25f, 0.0f};
    Shader shader("flat", "same", "same");
    mesh.linkShader(&shader);
    mesh.linkShader(&shader);  // a second link appends a buffer; drawing uses it
    // One vertex buffer per link call.
    ASSERT_EQ(mesh.vertexBuffers.size(), 2u);
    EXPECT_EQ(mesh.vertexBuffers[1].stride, 24);  // inPos then inNormal, whatever the request order
    mesh.setUniformMat4("mvpMat", identity());
    // Without this value draw stops with "Uniform fade not found", as the last test checks.
    mesh.setUniformFloat("fade", 0.5f);

    FrameBuffer target;
    makeTarget(target);
    // Binds the shader, draws both ranges into target and records the shader as current.
    mesh.draw(shader);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(engine().currentShader, &shader);
    // First triangle, material 0: red 0.25 × 255 ≈ 64, green fade 0.5 + specular 0 → 128, blue
    // normal z 1 → 255.
    expectPixel(pixel(16, 16), {64, 128, 255, 255}, "lower-left triangle");
    // Second triangle, material 1: red 0.75 → 191, green 0.5 + 0.25 → 191, blue normal z 0.8 →
    // 204.
    expectPixel(pixel(48, 48), {191, 191, 204, 255}, "upper-right triangle");
    // x = 2 lies left of the quad's first covered column at 6.4, so the clear grey shows.
    expectPixel(pixel(2, 62), {128, 128, 128, 255}, "outside");

    // enabled starts at 1 so a query that writes nothing cannot pass the disabled check.
    GLint binding = 0, stride = 0, enabled = 1;
    void* offset = nullptr;
    // Location 4 is inNormal; the array settings draw made stay readable after it disables the
    // array.
    glGetVertexAttribiv(4, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &binding);
    glGetVertexAttribiv(4, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(4, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribPointerv(4, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    EXPECT_EQ(static_cast<GLuint>(binding), mesh.vertexBuffers[1].buffer);
    EXPECT_EQ(stride, 24);
    // 12 bytes are the three position floats ahead of the normal in each 24-byte vertex.
    EXPECT_EQ(offset, reinterpret_cast<void*>(12));
    EXPECT_EQ(enabled, 0);  // disabled again after drawing
    // Returns to the default framebuffer before target goes out of scope.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(MeshGlTest, AdjacencyFeedsTheFarVerticesOfNeighbours)
{
    writeFile("shaders/edges.vert", kFlatVert);
    writeFile("shaders/edges.frag", kEdgeFrag);
    writeFile("shaders/edges.geom", kEdgeGeom);
    FbxScene scene = screenScene();
    Mesh mesh;
    // RequestAdjacency makes the loader build the adjacency index buffer, reported in the log as
    // ADJ_IBO.
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestNormal, RequestAdjacency});
    ASSERT_NE(mesh.adjacencyBuffer, 0u);
    EXPECT_NE(logText().find("Generated data: ADJ_IBO \n"), std::string::npos);
    Shader shader("edges", "same", "same");
    // Stops here if the shader has no geometry stage, since every colour checked below comes from
    // that stage.
    ASSERT_TRUE(shader.hasGeometry);
    // Adjacency makes draw take its indices from adjacencyBuffer; the last fatal case shows the
    // same feature on a mesh loaded without RequestAdjacency stops the draw.
    shader.features.push_back(Adjacency);
    mesh.linkShader(&shader);
    mesh.setUniformMat4("mvpMat", identity());
    // The vertex stage is the flat one, which declares fade, so it must still be set though no
    // colour here uses it.
    mesh.setUniformFloat("fade", 0.0f);

    FrameBuffer target;
    makeTarget(target);
    mesh.draw(shader);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Triangle 0 (a, b, c): open edge a-b gives its own corner a, edge b-c the neighbour's d,
    // open edge c-a its corner b. Triangle 1 (c, b, d) is the second range, drawn from byte 24:
    // edge c-b gives a, the open edge b-d repeats a, the open edge d-c gives b.
    expectPixel(pixel(16, 16), {26, 230, 230, 255}, "first triangle");
    // Far x values -0.8, -0.8, 0.8 give 26, 26, 230.
    expectPixel(pixel(48, 48), {26, 26, 230, 255}, "second triangle");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(MeshGlTest, SamplersBindMaterialTexturesAndTheCurrentDepth)
{
    writeFile("shaders/sampled.vert", kSampledVert);
    writeFile("shaders/sampled.frag", kSampledFrag);
    // A diffuse JPEG and an EXR lightmap, loaded through the material channels.
    std::vector<unsigned char> rgb(8 * 8 * 3, 0);
    // Every third byte is the red channel, so the image is red 200 with green and blue 0.
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 200;
    const std::string jpeg = testsupport::encodeJpeg(rgb.data(), 8, 8, 100);
    ASSERT_FALSE(jpeg.empty());
    writeFile("textures/wall.jpg", jpeg);
    // The EmissiveColor texture below names maps/quad_lm.exr, yet the file sits here; the load
    // finds it under textures/lightmaps by file name, and the name assert shows the extension is
    // kept.
    std::filesystem::create_directories("textures/lightmaps");
    {
        // Four half-float pixels of red 0.5; setFrameBuffer takes strides in pixels (1 across, 2
        // per row), and the block closes the file before the mesh loads it.
        std::vector<Imf::Rgba> pixels(4, Imf::Rgba(0.5f, 0.0f, 0.0f, 1.0f));
        Imf::RgbaOutputFile file("textures/lightmaps/quad_lm.exr", 2, 2, Imf::WRITE_RGBA);
        file.setFrameBuffer(pixels.data(), 1, 2);
        file.writePixels(2);
    }
    FbxScene scene = screenScene();
    // One material for both triangles, so the textures added to material 0 cover the whole quad.
    scene.meshes[0].materialSets[0].mappingMode = kFbxMapAllSame;
    FbxLayerElement lightmapUvs = scene.meshes[0].uvSets[0];
    // A copy of the UV set under the lightmap channel name; without one, RequestLightmap stops
    // with "Lightmap not found!".
    lightmapUvs.name = "UVChannel_4";
    scene.meshes[0].uvSets.push_back(lightmapUvs);
    // A Windows path: the texture still loads from textures/wall.jpg under the base name wall, as
    // the asserts below show.
    fbxAddFileTexture(scene, 0, "DiffuseColor", "C:\\maps\\wall.jpg");
    fbxAddFileTexture(scene, 0, "EmissiveColor", "maps/quad_lm.exr");
    Mesh mesh;
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestUV0, RequestDiffuseTexture, RequestLightmap});
    ASSERT_EQ(mesh.materials[0].textures[0].name, "wall");
    ASSERT_EQ(mesh.materials[0].textures[1].name, "quad_lm.exr");
    EXPECT_NE(logText().find("Loaded textures: DiffuseColorTexture: wall loaded successfully\n"), std::string::npos)
        << logText();

    // The depth source: another framebuffer with two depth textures, the first cleared to 0.75
    // and the second to 0.25; the last one of the kind is the one bound.
    FrameBuffer depthSource;
    depthSource.create("Z Pass FBO", 1.0f, {{DEPTH, 0, kSize, kSize}, {DEPTH, 0, kSize, kSize}});
    glBindFramebuffer(GL_FRAMEBUFFER, depthSource.fbo);
    for (const FboAttachment& attachment : depthSource.attachments) {
        // Each attachment is attached in turn to the depth-stencil point so glClear reaches it;
        // the loop leaves the second one attached.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, attachment.texture, 0);
        glClearDepth(&attachment == &depthSource.attachments[0] ? 0.75 : 0.25);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    // Restores the default so later depth clears, as in makeTarget, clear to 1.
    glClearDepth(1.0);

    Shader shader("sampled", "same", "same");
    // Declares which textures draw binds: the material's diffuse and lightmap textures and the
    // current framebuffer's depth.
    shader.samplers = {Tex0, Depth, TexLightMap};
    mesh.linkShader(&shader);
    FrameBuffer target;
    // Colour only: depth is read from depthSource, not from the target drawn into.
    makeTarget(target, false);
    // Set after makeTarget, which registered target; target.fbo stays bound for drawing while draw
    // takes the Depth texture from here.
    engine().currentFrameBuffer = &depthSource;
    mesh.draw(shader);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Red 200 from the JPEG, green 0.5 × 255 ≈ 128 from the EXR, blue 0.25 × 255 ≈ 64 from the
    // last depth texture.
    expectPixel(pixel(16, 16), {200, 128, 64, 255}, "sampled");
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // draw switches texture units to bind the samplers and leaves unit 0 active afterwards.
    EXPECT_EQ(active, GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(MeshGlTest, DrawAndLinkFailuresAreFatal)
{
    writeFile("shaders/flat.vert", kFlatVert);
    writeFile("shaders/flat.frag", kFlatFrag);
    writeFile("shaders/sampled.vert", kSampledVert);
    writeFile("shaders/sampled.frag", kSampledFrag);
    FbxScene scene = screenScene();
    // Only position is loaded, but the flat vertex stage also takes inNormal, so linking stops
    // naming the normal's attribute type 5, as the load tests list it.
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
            Shader shader("flat", "same", "same");
            mesh.linkShader(&shader);
        },
        "Mesh quaddoesn't contain attribute no 5");
    // attributes[1] is the normal, requested second; linking rejects its forced size of 4.
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestNormal});
            mesh.attributes[1].components = 4;
            Shader shader("flat", "same", "same");
            mesh.linkShader(&shader);
        },
        "Wrong attribute size: 4");
    // draw checks that the given shader was linked with this mesh; only shader was.
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestNormal});
            Shader shader("flat", "same", "same");
            Shader other("sampled", "same", "same");
            mesh.linkShader(&shader);
            mesh.draw(other);
        },
        "Shader sampled not linked with mesh quad");
    // mvpMat is set but fade is not, so draw stops at fade.
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestNormal});
            Shader shader("flat", "same", "same");
            mesh.linkShader(&shader);
            mesh.setUniformMat4("mvpMat", identity());
            mesh.draw(shader);
        },
        "Uniform fade not found in mesh quad");
    // An attribute appended after linking is seen only by draw, which rejects it.
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestUV0});
            Shader shader("sampled", "same", "same");
            mesh.linkShader(&shader);
            shader.attributes.push_back({InUV1, 2});
            mesh.draw(shader);
        },
        "Unsupported attribute no: 2");
    // A Depth sampler with a colour-only current framebuffer; the message quotes the name
    // makeTarget gives it.
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestUV0});
            Shader shader("sampled", "same", "same");
            shader.samplers = {Depth};
            mesh.linkShader(&shader);
            FrameBuffer colourOnly;
            makeTarget(colourOnly, false);
            mesh.draw(shader);
        },
        "Depth not provided by currently used FBO: \"Test FBO\" when rendering mesh \"quad\"");
    // The shader asks for adjacency though the mesh was loaded without RequestAdjacency.
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestUV0});
            Shader shader("sampled", "same", "same");
            shader.features = {Adjacency};
            mesh.linkShader(&shader);
            mesh.draw(shader);
        },
        "scene: mesh quad is drawn with adjacency but was loaded without it");
}
