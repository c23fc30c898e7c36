// Part four on a real context with the generated greetings scene: the stage shaded and inked in
// the HDR target, the light where the part puts it, a particle word drawn onto the screen only
// while its draw track is above one half, and the fixed steps taken from the accumulated time.

#include "DemoTestSupport.h"

#include "demo/Greetings.h"

#include <algorithm>

using namespace demotest;

namespace {

// A float RGBA image of the bound read framebuffer.
std::vector<float> readImage(int width, int height)
{
    std::vector<float> pixels(static_cast<size_t>(width * height * 4));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

float luminance(const std::vector<float>& image, int width, int x, int y)
{
    const float* p = &image[static_cast<size_t>((y * width + x) * 4)];
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}

// Window coordinates of a scene point under the given matrices (1280 x 720).
std::array<int, 2> project(const Mat4& pv, const Vec4& point)
{
    const Vec4 c = mulMat4Vec4(pv, point);
    return {static_cast<int>((c.x / c.w * 0.5f + 0.5f) * 1280.0f), static_cast<int>((c.y / c.w * 0.5f + 0.5f) * 720.0f)};
}

}  // namespace

class PartFourTest : public DemoGlTest {
protected:
    void SetUp() override
    {
        DemoGlTest::SetUp();
        if (IsSkipped())
            return;
        // The generated scene and the textures it and the particles use.
        const fs::path run = std::getenv("TARVEX_RUN_DIR");
        fs::create_directories("scenes");
        fs::copy_file(run / "scenes/scene4.fbx", "scenes/scene4.fbx");
        for (const char* file : {"stage.jpg", "particle.jpg", "particle_alpha.png"})
            if (fs::exists(run / "textures" / file))
                fs::copy_file(run / "textures" / file, fs::path("textures") / file);
    }
};

TEST_F(PartFourTest, StageInkedLitByTheStillLampAndWordsDrawnWhileTheirTrackIsAboveHalf)
{
    // Word one in the middle, drawn until row 100, at exactly 0.5 from there; nothing simulated.
    writeTrack("rOne", {{0, 1.0f, 0}, {100, 0.5f, 0}});
    writeTrack("XPosGroup1", {{0, 240.0f, 0}});
    writeTrack("curCam", {{0, 1.0f, 0}});
    initShared();
    demo.initPartFour();

    ASSERT_EQ(demo.greetParticles.buffers.size(), 8u);
    for (const ParticleBuffer& buffer : demo.greetParticles.buffers) {
        EXPECT_EQ(buffer.count, kGreetParticles);
        ASSERT_EQ(buffer.segments.size(), 1u);
        EXPECT_EQ(buffer.segments[0].start, 0);
        EXPECT_EQ(buffer.segments[0].end, kGreetParticles);
    }
    EXPECT_EQ(demo.groupDrawTracks[7]->name, "rEight");
    EXPECT_EQ(demo.groupStepTracks[2]->name, "dThree");
    EXPECT_EQ(demo.groupXPosTracks[4]->name, "XPosGroup5");
    ASSERT_EQ(demo.partFourCameraList.size(), 2u);

    demo.engine.time = 100.0f;
    demo.engine.row = 10.0;
    demo.engine.accumulatedTime = 3.0f;
    glViewport(0, 0, 1280, 720);
    demo.renderPartFour();
    // The first frame drops what piled up before the part.
    EXPECT_EQ(demo.engine.accumulatedTime, 0.0f);
    EXPECT_EQ(demo.engine.currentFrameBuffer, &demo.mainHdrFbo);
    EXPECT_EQ(demo.partFourCurrentCamera, 1);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_TRUE(depthMask);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The light is the view-space point of the scene's (0, 0, -1), not the light's animation.
    const Mat4 V = demo.partFourCameras[1].view;
    const Mat4 P = demo.partFourCameras[1].projection();
    const Vec4 lamp = mulMat4Vec4(V, Vec4{0.0f, 0.0f, -1.0f, 1.0f});
    float sent[3] = {};
    glGetUniformfv(demo.greetShading.program, glGetUniformLocation(demo.greetShading.program, "LightOne.position"), sent);
    EXPECT_FLOAT_EQ(sent[0], lamp.x);
    EXPECT_FLOAT_EQ(sent[1], lamp.y);
    EXPECT_FLOAT_EQ(sent[2], lamp.z);

    // The stage: its top step lit, and an ink line along the top step's front edge.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, demo.mainHdrFbo.fbo);
    const std::vector<float> hdr = readImage(1280, 720);
    const Mat4 pvm = mulMat4(mulMat4(P, V), demo.greetsMesh.modelMatrix(4.0f, false, false));
    const std::array<int, 2> edge = project(pvm, Vec4{0.0f, -31.0f, 54.0f, 1.0f});
    const std::array<int, 2> top = project(pvm, Vec4{0.0f, -31.0f, 45.0f, 1.0f});
    for (const std::array<int, 2>& p : {edge, top}) {
        ASSERT_TRUE(p[0] >= 0 && p[0] < 1280 && p[1] >= 3 && p[1] < 717) << p[0] << ", " << p[1];
    }
    ASSERT_GT(top[1], edge[1] + 6) << "the top step's face is seen from above";
    const float lit = luminance(hdr, 1280, top[0], top[1]);
    EXPECT_GT(lit, 0.05f);
    float ink = 1e9f;
    for (int dy = -3; dy <= 3; ++dy)
        ink = std::min(ink, luminance(hdr, 1280, edge[0], edge[1] + dy));
    EXPECT_LT(ink, 0.25f * lit) << "edge at " << edge[0] << ", " << edge[1];

    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    const std::vector<float> withWord = readImage(1280, 720);

    // Row 110: the draw track is exactly 0.5, so the word is gone; the stage is the same.
    demo.engine.row = 110.0;
    demo.renderPartFour();
    const std::vector<float> withoutWord = readImage(1280, 720);
    const std::array<int, 2> word = project(mulMat4(P, V), Vec4{0.0f, 17.8719f, 40.0f, 1.0f});
    double added = 0.0;
    double addedNearWord = 0.0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const double d = static_cast<double>(luminance(withWord, 1280, x, y) - luminance(withoutWord, 1280, x, y));
            added += d;
            if (std::abs(x - word[0]) < 200 && std::abs(y - word[1]) < 80)
                addedNearWord += d;
        }
    EXPECT_GT(added, 500.0) << "the word's sprites light up the screen";
    EXPECT_GT(addedNearWord, 0.95 * added) << "around the word's place, " << word[0] << ", " << word[1];
}

TEST_F(PartFourTest, LaterFramesStepInWholeSixtiethsAndKeepTheRemainder)
{
    writeTrack("dOne", {{0, 1.0f, 0}});
    writeTrack("rOne", {{0, 1.0f, 0}});
    initShared();
    demo.initPartFour();
    demo.engine.time = 100.0f;
    demo.engine.deltaTime = 0.04f;
    glViewport(0, 0, 1280, 720);
    demo.renderPartFour();

    const float step = 1.0f / 60.0f;
    demo.engine.accumulatedTime = 0.04f;
    demo.renderPartFour();
    EXPECT_FLOAT_EQ(demo.engine.accumulatedTime, (0.04f - step) - step);

    demo.engine.accumulatedTime = 0.016f;
    demo.renderPartFour();
    EXPECT_EQ(demo.engine.accumulatedTime, 0.016f) << "less than a step waits for the next frame";

    // A backlog of two seconds: taken whole where the steps fit in the frame's step budget, the
    // rest dropped where they do not; either way less than a step is left for the next frame.
    demo.engine.accumulatedTime = 2.0f;
    demo.renderPartFour();
    EXPECT_LT(demo.engine.accumulatedTime, step);
    EXPECT_GE(demo.engine.accumulatedTime, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
