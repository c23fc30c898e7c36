#pragma once
// The shared set-up of the Demo in a GL test: a fresh working directory per test holding the
// show's shader and kernel sources and small stand-ins for the textures it loads, the timeline
// device, the full-screen quad, the OpenCL context, and helpers to write fixture files and read
// pixels back.

#include "render/RenderTestSupport.h"

#include "GlTestContext.h"
#include "TestJpeg.h"
#include "core/timeline/SyncDevice.h"
#include "demo/Demo.h"
#include "demo/PartFour.h"
#include "demo/PartSix.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"

#include <stb_image_write.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace demotest {

namespace fs = std::filesystem;
using rendertest::writeFile;

using Rgb = std::array<int, 3>;

// A JPEG of one colour (solid colours survive the compression within a step or two).
inline void writeSolidJpeg(const fs::path& path, int width, int height, Rgb colour)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            rgb[i + c] = static_cast<unsigned char>(colour[c]);
    const std::string jpeg = testsupport::encodeJpeg(rgb.data(), width, height, 100);
    ASSERT_FALSE(jpeg.empty());
    writeFile(path, jpeg);
}

// A one-channel PNG mask whose row y (top first) holds value(y).
template <typename F>
void writeRowMask(const fs::path& path, int width, int height, F value)
{
    std::vector<unsigned char> grey(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[static_cast<size_t>(y * width + x)] = static_cast<unsigned char>(value(y));
    fs::create_directories(path.parent_path());
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 1, grey.data(), width), 0);
}

// The identity colour cube as a 256 x 16 look-up strip.
inline void writeIdentityStrip(const fs::path& path)
{
    std::vector<unsigned char> strip(256 * 16 * 3);
    for (int y = 0; y < 16; ++y)
        for (int column = 0; column < 256; ++column) {
            unsigned char* p = &strip[static_cast<size_t>((y * 256 + column) * 3)];
            p[0] = static_cast<unsigned char>((column % 16) * 17);
            p[1] = static_cast<unsigned char>(y * 17);
            p[2] = static_cast<unsigned char>((column / 16) * 17);
        }
    fs::create_directories(path.parent_path());
    ASSERT_NE(stbi_write_png(path.c_str(), 256, 16, 3, strip.data(), 256 * 3), 0);
}

struct TrackKey {
    int row;
    float value;
    int type;  // 0 step, 1 linear
};

// A track file "sync/sync_<name>.track".
inline void writeTrack(const std::string& name, const std::vector<TrackKey>& keys)
{
    fs::create_directories("sync");
    std::ofstream out("sync/sync_" + name + ".track", std::ios::binary);
    const int32_t count = static_cast<int32_t>(keys.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const TrackKey& k : keys) {
        const int32_t row = k.row;
        out.write(reinterpret_cast<const char*>(&row), 4);
        out.write(reinterpret_cast<const char*>(&k.value), 4);
        const char type = static_cast<char>(k.type);
        out.write(&type, 1);
    }
}

// The tone curve of shaders/toneMaping.frag with the show's parameters, through an identity
// look-up strip, in 8-bit units.
inline float toneMapped(float hdr, float exposureStops)
{
    const float a = 2.5f, b = 0.3f, c = 0.5f, d = 1.5f;
    const float x = std::max(hdr, 0.0f) * std::exp2(exposureStops);
    const float mapped = std::clamp((x * (a * x + b)) / (x * (a * x + c) + d), 0.0f, 1.0f);
    return std::pow(mapped, 1.0f / 2.2f) * 255.0f;
}

// RGBA bytes of one pixel of the bound read framebuffer.
inline std::array<int, 4> pixelAt(int x, int y)
{
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// Makes the smoke sprite program current as part two's renderer does before it draws the trails:
// the puff's shading on unit 0 as "texOne", its normal and mask on unit 1 as "texTwo", and the
// sprite size, camera, projection and light; unit 0 is left active.
inline void useSmokeProgram(Shader& smoke, GLuint shade, GLuint normalMask, float halfSize, const Mat4& view,
                            const Mat4& projection, const Vec3& toLight, const Vec3& lightColour)
{
    smoke.makeCurrent();
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(smoke.program, "texOne"), 0);
    glBindTexture(GL_TEXTURE_2D, shade);
    glActiveTexture(GL_TEXTURE1);
    glUniform1i(glGetUniformLocation(smoke.program, "texTwo"), 1);
    glBindTexture(GL_TEXTURE_2D, normalMask);
    glActiveTexture(GL_TEXTURE0);
    smoke.setFloat("halfSize", halfSize);
    smoke.setMat4("cMat", view);
    smoke.setMat4("pMat", projection);
    smoke.setMat4("invPMat", Mat4::inverse(projection));
    smoke.setVec3("LightOne.position", toLight);
    smoke.setVec3("LightOne.color", lightColour);
}

// The engine's OpenCL context, made once per process as start-up makes it once.
inline void ensureDemoOclContext()
{
    static bool made = false;
    if (!made) {
        oclContext.init();
        made = true;
    }
}

// A GL test with the Demo's engine state at start-up values and the run-time files it reads. Each
// test sets up what it needs on the one Demo of the process, which is put back to its state at
// program start after the test, so a test binary passes run whole as well as one test at a time.
class DemoGlTest : public rendertest::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!ensureGlContext(1280, 720))
            GTEST_SKIP() << "no X display or OpenGL 3.2 context available";
        const fs::path source = std::getenv("TARVEX_SOURCE_DIR");
        fs::copy(source / "shaders", "shaders", fs::copy_options::recursive);
        fs::copy(source / "kernels", "kernels", fs::copy_options::recursive);
        fs::create_directories("textures/overlays");

        EngineState& e = demo.engine;
        e.width = 1280;
        e.height = 720;
        e.particlesFboDivisor = 1.0f;
        e.currentShader = nullptr;
        e.currentFrameBuffer = nullptr;
        e.nextUniformBlockBinding = 0;
        e.row = 0.0;
        e.syncDevice = new SyncDevice("sync/sync");  // freed when the Demo is reset after the test
        static bool quadMade = false;
        if (!quadMade) {
            demo.createPostProcessQuad();
            quadMade = true;
        }
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override
    {
        // Still in the test's folder, where the meshes write their material files as at exit.
        // Without a GL context nothing was set up.
        if (glTestWindow())
            resetDemo();
        RenderTest::TearDown();
    }

    // Destroys what the test set up on the Demo, as at exit, and builds the object anew, with the
    // state beside it as the program starts: no shared kernel program built (the first object
    // that needs one builds it, and only the first curl noise gets a noise kernel), no overlay
    // program, the first-frame flags set. What start-up makes once per process stays: the
    // full-screen quad and its vertex shader, and the OpenCL context.
    static void resetDemo()
    {
        const EngineState kept = demo.engine;
        std::destroy_at(&demo);
        std::construct_at(&demo);
        demo.engine.quadVbo = kept.quadVbo;
        demo.engine.postProcessVertexShader = kept.postProcessVertexShader;
        demo.engine.fbxManager = kept.fbxManager;
        delete kept.syncDevice;  // the test's own, with the tracks the Demo pointed into
        for (ClRef<cl_kernel>* kernel : {&updatePositionsKernel, &clearForcesKernel, &spawnParticlesKernel,
                                         &applyCurlKernel, &seedStreamsKernel, &emitFromConeKernel})
            kernel->reset(nullptr);
        for (ClRef<cl_program>* program :
             {&updateProgram, &applyCurlProgram, &seedStreamsProgram, &emitFromConeProgram, &affectorsProgram})
            program->reset(nullptr);
        overlayShader = Shader();
        partFourFirstFrame = true;
        partSixFirstFrame = true;
    }

    // The textures the shared set-up loads: an identity look-up strip and two mask frames, frame 0
    // with opaque black bars over its top and bottom eighth and clear in between, frame 1 grey.
    void writeSharedTextures()
    {
        writeIdentityStrip("textures/color_lut_one.png");
        writeSolidJpeg("textures/overlays/mask0.jpg", 64, 32, {0, 0, 0});
        writeRowMask("textures/overlays/mask0_alpha.png", 64, 32, [](int y) { return y < 4 || y >= 28 ? 255 : 0; });
        writeSolidJpeg("textures/overlays/mask1.jpg", 64, 32, {128, 128, 128});
    }

    // The engine's OpenCL context (once per process) and the shared resources.
    void initShared()
    {
        ensureDemoOclContext();
        writeSharedTextures();
        demo.initSharedResources();
    }
};

}  // namespace demotest
