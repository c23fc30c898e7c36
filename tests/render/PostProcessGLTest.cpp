/*
 * Runs PostProcess passes end to end on a 4×2 image. SetUp copies three shaders from the source
 * tree into the per-test directory, builds the shared quad and pass vertex shader, fills a
 * half-float HDR buffer from kHdr and makes an 8-bit screen buffer. drawTo clears a target and
 * applies a pass, and readPixels reads the target back as bytes. The tests compare tone-mapped
 * bytes with a CPU copy of the curve and check the GL state a pass leaves, how inputs bind to
 * units, block upload, reload fallback and the fatal messages.
 */
#include "render/PostProcess.h"

#include "RenderGlFixture.h"
#include "render/FrameBuffer.h"
#include "render/TextFile.h"
#include "render/UniformBlock.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

using rendertest::RenderGlTest;
using rendertest::writeFile;

namespace {

constexpr int kWidth = 4;
constexpr int kHeight = 2;

// The engine's full-screen quad and shared pass vertex shader, made as the engine start-up makes
// them, once per test process.
void makeQuadAndPassVertexShader()
{
    // Six vertices of five floats making two triangles over the whole clip-space square; the last
    // two floats of each go from 0 to 1 as the first two go from -1 to 1.
    static const float quad[6 * 5] = {
        -1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1, -1, -1, 0, 0, 0,
    };
    // Static, so the buffer and shader are made once and every later test reuses the same handles.
    static GLuint vbo = 0;
    static GLuint vertexShader = 0;
    if (!vbo) {
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        const std::string source = readTextFile("shaders/postProcess.vert", true);
        const char* text = source.c_str();
        vertexShader = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(vertexShader, 1, &text, nullptr);
        glCompileShader(vertexShader);
        GLint compiled = 0;
        glGetShaderiv(vertexShader, GL_COMPILE_STATUS, &compiled);
        ASSERT_TRUE(compiled);
    }
    // Assigned on every call, outside the guard, so each test's engine state names the shared
    // objects.
    engine().quadVbo = vbo;
    engine().postProcessVertexShader = vertexShader;
}

// A look-up strip whose voxel (x, y, z) is the colour of channels (r, g, b) = pick(x, y, z) · 17.
template <typename F>
void writeStrip(const std::string& path, F pick)
{
    // Sixteen 16×16 slices side by side, 256 columns by 16 rows of RGB; column = x + 16 · z, so
    // voxel (3, 5, 2) sits at column 35, row 5. Values 0 to 15 times 17 span 0 to 255.
    std::vector<unsigned char> strip(256 * 16 * 3);
    for (int y = 0; y < 16; ++y)
        for (int column = 0; column < 256; ++column) {
            const int x = column % 16;
            const int z = column / 16;
            const auto colour = pick(x, y, z);
            unsigned char* p = &strip[static_cast<size_t>((y * 256 + column) * 3)];
            p[0] = static_cast<unsigned char>(colour[0] * 17);
            p[1] = static_cast<unsigned char>(colour[1] * 17);
            p[2] = static_cast<unsigned char>(colour[2] * 17);
        }
    ASSERT_NE(stbi_write_png(path.c_str(), 256, 16, 3, strip.data(), 256 * 3), 0);
}

// The tone curve as toneMaping.frag computes it, to 8 bits.
float toneMapped(float hdr, float exposureStops)
{
    // The same constants the test loads into ToneMappingParams. For hdr 1 at 0 stops: 2.8 / 4.5 =
    // 0.622, raised to 1 / 2.2 gives 0.806, about 205.5 of 255.
    const float a = 2.5f, b = 0.3f, c = 0.5f, d = 1.5f;
    const float x = std::max(hdr, 0.0f) * std::exp2(exposureStops);
    const float mapped = std::clamp((x * (a * x + b)) / (x * (a * x + c) + d), 0.0f, 1.0f);
    return std::pow(mapped, 1.0f / 2.2f) * 255.0f;
}

std::vector<unsigned char> readPixels(const FrameBuffer& target)
{
    std::vector<unsigned char> pixels(kWidth * kHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

// The HDR test image: pixel i holds (r, g, b) = kHdr[i].
const float kHdr[kWidth * kHeight][3] = {
    {0.0f, 0.0f, 0.0f}, {0.25f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f}, {4.0f, 2.0f, 0.125f},
    {16.0f, 0.0f, 8.0f}, {0.0625f, 3.0f, 0.75f}, {64.0f, 64.0f, 64.0f}, {1.5f, 0.375f, 6.0f},
};

}  // namespace

class PostProcessTest : public RenderGlTest {
protected:
    void SetUp() override
    {
        RenderGlTest::SetUp();
        // REQUIRE_GL_CONTEXT may skip the test; without a context no GL call below may run.
        if (IsSkipped())
            return;
        const std::filesystem::path sources = std::filesystem::path(std::getenv("TARVEX_SOURCE_DIR")) / "shaders";
        std::filesystem::create_directories("shaders");
        std::filesystem::create_directories("textures");
        // The directory is fresh for each test, so the copies never meet existing files.
        for (const char* file : {"postProcess.vert", "toneMaping.frag", "passThrough.frag"})
            std::filesystem::copy_file(sources / file, std::filesystem::path("shaders") / file);
        makeQuadAndPassVertexShader();

        hdr.create("Main HDR FBO", 1.0f, {{COLOR16, 0, kWidth, kHeight}, {DEPTH, 0, kWidth, kHeight}});
        std::vector<float> rgba;
        // Alpha 1 is appended so each kHdr entry becomes one RGBA texel in row order.
        for (const auto& p : kHdr)
            rgba.insert(rgba.end(), {p[0], p[1], p[2], 1.0f});
        glBindTexture(GL_TEXTURE_2D, hdr.attachments[0].texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, rgba.data());
        screen.create("Screen FBO", 1.0f, {{COLOR8, 0, kWidth, kHeight}});
        // Emptied after the buffers are made, so the tests' log checks see only the passes' lines.
        restartLog();
    }

    void drawTo(const FrameBuffer& target, PostProcess& pass, const FrameBuffer& source)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kWidth, kHeight);
        // A grey clear, 51 of 255, so a pass that draws nothing cannot pass for black output.
        glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        pass.apply(source);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    FrameBuffer hdr;
    FrameBuffer screen;
};

TEST_F(PostProcessTest, ToneMapsAHalfFloatImage)
{
    writeStrip("textures/color_lut_one.png", [](int x, int y, int z) { return std::array<int, 3>{x, y, z}; });
    // Exchanges x and z, so this grade swaps red and blue.
    writeStrip("textures/swap.png", [](int x, int y, int z) { return std::array<int, 3>{z, y, x}; });
    UniformBlock params("ToneMappingParams");
    // The fifth member, averageLuminance, is what the loop below sets to the exposure in stops,
    // which toneMapped applies as 2 to that power.
    for (const auto& [member, value] : {std::pair{"a", 2.5f}, {"b", 0.3f}, {"c", 0.5f}, {"d", 1.5f}, {"averageLuminance", 0.0f}})
        params.addFloat(member, value);

    PostProcess toneMaping;
    toneMaping.create("toneMaping", {COLOR16});
    toneMaping.addUniformBlock(&params);
    toneMaping.addTexture3D("color_lut_one.png");
    PostProcess swapped;
    // Same shader and input as the first pass; only the lookup texture differs.
    swapped.create("toneMaping", {COLOR16});
    swapped.addUniformBlock(&params);
    swapped.addTexture3D("swap.png");

    // State set away from what the pass leaves, so the checks after the loop show the pass
    // enabling culling and depth testing and returning to unit 0.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE5);
    for (float stops : {0.0f, 1.0f, -2.0f}) {
        SCOPED_TRACE("exposure " + std::to_string(stops));
        // Changed between draws; the expected bytes only hold if apply uploads the block on every
        // draw.
        params.members[4].value[0] = stops;
        drawTo(screen, toneMaping, hdr);
        const std::vector<unsigned char> out = readPixels(screen);
        drawTo(screen, swapped, hdr);
        const std::vector<unsigned char> grade = readPixels(screen);
        for (int i = 0; i < kWidth * kHeight; ++i)
            for (int c = 0; c < 3; ++c) {
                const float wanted = toneMapped(kHdr[i][c], stops);
                // Two of 255 allows for half-float storage and rounding; byte 4·i + c is channel c
                // of pixel i in RGBA order.
                EXPECT_NEAR(out[static_cast<size_t>(4 * i + c)], wanted, 2.0f) << "pixel " << i << " channel " << c;
                // The grade swapping red and blue moves this channel to the other side.
                EXPECT_NEAR(grade[static_cast<size_t>(4 * i + 2 - c)], wanted, 2.0f) << "pixel " << i << " channel " << c;
            }
    }
    EXPECT_EQ(logText(), "");

    // What the pass leaves behind.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    // The pass leaves the engine's current shader empty while GL still holds the last pass's
    // program.
    EXPECT_EQ(engine().currentShader, nullptr);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(static_cast<GLuint>(value), swapped.program);
    glActiveTexture(GL_TEXTURE10);
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &value);
    // The lookup texture is expected as a 3D texture on unit 10.
    EXPECT_EQ(static_cast<GLuint>(value), swapped.lookupTextures[0].id);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), hdr.attachments[0].texture);
    glGetActiveUniformBlockiv(swapped.program, glGetUniformBlockIndex(swapped.program, "ToneMappingParams"),
                              GL_UNIFORM_BLOCK_BINDING, &value);
    EXPECT_EQ(value, params.binding);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PostProcessTest, InputsBindByKindOnTheirUnitsAndNoInputsBindNothing)
{
    writeFile("shaders/probe.frag", R"(#version 150
uniform sampler2D Color;
uniform sampler2D Depth;
in vec2 texCoord;
out vec4 fragColor;
void main() { fragColor = vec4(texture(Color, texCoord).rgb, texture(Depth, texCoord).r); }
)");
    // Two colour attachments of one kind: each is bound in turn, so the last one is sampled.
    FrameBuffer generator;
    // Two COLOR8 attachments at colour points 0 and 1, after a depth attachment.
    generator.create("Particle gen FBO", 1.0f, {{DEPTH, 0, 8, 8}, {COLOR8, 0, 8, 8}, {COLOR8, 1, 8, 8}});
    PostProcess probe;
    probe.create("probe", {COLOR8, 2, DEPTH});
    drawTo(screen, probe, generator);
    const struct {
        const char* sampler;
        int unit;
        GLuint texture;
    } bindings[] = {{"Color", 0, generator.attachments[2].texture}, {"Depth", 1, generator.attachments[0].texture}};
    for (const auto& b : bindings) {
        SCOPED_TRACE(b.sampler);
        GLint value = -1;
        // The sampler uniforms hold the unit numbers, Color on 0 and Depth on 1.
        glGetUniformiv(probe.program, glGetUniformLocation(probe.program, b.sampler), &value);
        EXPECT_EQ(value, b.unit);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(b.unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
        EXPECT_EQ(static_cast<GLuint>(value), b.texture);
    }

    // A pass without inputs leaves whatever its caller bound.
    PostProcess none;
    none.create("probe", {});
    // Own textures bound on units 0 and 1 beforehand; a pass with no inputs must leave them.
    GLuint own[2] = {};
    glGenTextures(2, own);
    for (GLuint unit : {0u, 1u}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, own[unit]);
    }
    drawTo(screen, none, generator);
    for (GLuint unit : {0u, 1u}) {
        GLint value = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
        EXPECT_EQ(static_cast<GLuint>(value), own[unit]) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(2, own);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PostProcessTest, BlockTheShaderDoesNotDeclareIsLoggedAndStillUploaded)
{
    UniformBlock params("ToneMappingParams");
    params.addFloat("a", 1.0f);
    PostProcess pass;
    pass.create("passThrough", {COLOR16});
    pass.addUniformBlock(&params);
    drawTo(screen, pass, hdr);
    // Set after the first draw; the buffer read below must show it, so the block is uploaded even
    // though the shader does not declare it.
    params.members[0].value[0] = 7.0f;
    drawTo(screen, pass, hdr);
    // One log line per apply: two draws, two lines.
    const std::string line = "UBO \"ToneMappingParams\" not used by Post Processing: \"passThrough\"\n";
    EXPECT_EQ(logText(), line + line);
    float uploaded = 0;
    glBindBuffer(GL_UNIFORM_BUFFER, params.buffer);
    // Member a is the first four bytes of the buffer.
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, 4, &uploaded);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    EXPECT_EQ(uploaded, 7.0f);
    // passThrough copies: 0.25 of pixel 1 is 64 of 255 in the 8-bit target.
    EXPECT_NEAR(readPixels(screen)[4], 64, 1);
}

TEST_F(PostProcessTest, ReloadKeepsDrawingWithThePreviousProgramOnFailure)
{
    writeFile("shaders/tint.frag", "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    PostProcess pass;
    pass.create("tint", {});
    const uint32_t first = pass.program;

    // The missing ';' makes the shader fail to compile.
    writeFile("shaders/tint.frag", "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0) }\n");
    pass.reload();
    // A failed reload keeps the old program, which still draws red.
    EXPECT_EQ(pass.program, first);
    EXPECT_EQ(logText().rfind("Failed to compile post processing shader:\n", 0), 0u) << logText();
    drawTo(screen, pass, hdr);
    EXPECT_EQ(readPixels(screen)[0], 255);

    writeFile("shaders/tint.frag", "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    // Emptied so the successful reload must add nothing.
    restartLog();
    pass.reload();
    EXPECT_NE(pass.program, first);
    EXPECT_EQ(logText(), "");
    drawTo(screen, pass, hdr);
    // Byte 1 is green, so the new program is drawing.
    EXPECT_EQ(readPixels(screen)[1], 255);
}

TEST_F(PostProcessTest, FailuresEndTheProcess)
{
    writeFile("shaders/broken.frag", "#version 150\nvoid main() { nonsense; }\n");
    writeFile("shaders/unlinked.frag", "#version 150\nvec3 declaredOnly();\nout vec4 fragColor;\nvoid main() { fragColor = vec4(declaredOnly(), 1.0); }\n");
    // The wanted message ends in a space, and an exact match needs it.
    EXPECT_FATAL(PostProcess().create("none", {}), "File shaders/none.frag doesn't exist ");
    // The failure's own text and the compiler's or linker's log, then the pass and its files.
    const std::pair<const char*, std::string> failures[] = {
        {"broken", "Failed to compile post processing shader:\n"},
        {"unlinked", "Failed to link post processing shader:\n"},
    };
    const char* const culprits[] = {"nonsense", "declaredOnly"};  // named by the compiler and the linker
    const std::string names[] = {
        "\nPost processing pass broken: shaders/broken.frag does not compile\n",
        "\nPost processing pass unlinked: shaders/postProcess.vert, shaders/unlinked.frag do not link\n",
    };
    for (size_t i = 0; i < 2; ++i) {
        const auto& [pass, heading] = failures[i];
        std::string out;
        RUN_FATAL(PostProcess().create(pass, {}), out);
        const size_t at = out.find("Critical Error\n");
        // Only the text after the report heading is checked, so earlier output does not matter.
        const std::string report = at == std::string::npos ? "" : out.substr(at + std::string("Critical Error\n").size());
        EXPECT_EQ(report.rfind(heading, 0), 0u) << out;
        EXPECT_NE(report.find(culprits[i], heading.size()), std::string::npos) << out;
        // The min keeps substr in range when the report is shorter than the expected tail.
        EXPECT_EQ(report.substr(report.size() - std::min(report.size(), names[i].size())), names[i]) << out;
    }
    // The HDR buffer holds only COLOR16 and DEPTH, and the screen buffer only COLOR8, so each of
    // these inputs is absent from the buffer given.
    EXPECT_FATAL(
        {
            PostProcess pass;
            pass.create("passThrough", {COLOR8});
            pass.apply(hdr);
        },
        "Color8 not provided by used FBO: \"Main HDR FBO\" when performing post processing \"passThrough\"");
    EXPECT_FATAL(
        {
            PostProcess pass;
            pass.create("passThrough", {DEPTH});
            pass.apply(screen);
        },
        "Depth not provided by used FBO: \"Screen FBO\" when performing post processing \"passThrough\"");
    EXPECT_FATAL(
        {
            PostProcess pass;
            pass.create("passThrough", {COLOR16});
            pass.apply(screen);
        },
        "Color16 not provided by used FBO: \"Screen FBO\" when performing post processing \"passThrough\"");
}
