// Part six on a real context with the generated finale scene: the set-up's strands and pools, the
// first frame taking no step, the glow laid over the colour pass, fixed steps from the accumulated
// time with sparks drawn where the fountain puts them, the backlog cap, the strands' ends pinned at
// the moment each step stands for, and the camera the "curCam" track picks.

#include "DemoTestSupport.h"

#include "core/timeline/SyncDevice.h"
#include "core/TweakBar.h"
#include "demo/PartSix.h"

#include <algorithm>

using namespace demotest;

namespace {

std::vector<float> readImage(GLuint fbo, int width, int height)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    std::vector<float> pixels(static_cast<size_t>(width * height * 4));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

float luminance(const std::vector<float>& image, int width, int x, int y)
{
    const float* p = &image[static_cast<size_t>((y * width + x) * 4)];
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}

// Window coordinates of a scene point (1280 x 720), or false behind the eye or off the window.
bool project(const Mat4& pv, const Vec3& point, int& x, int& y)
{
    const Vec4 c = mulMat4Vec4(pv, Vec4{point.x, point.y, point.z, 1.0f});
    if (c.w <= 0.0f)
        return false;
    x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * 1280.0f);
    y = static_cast<int>((c.y / c.w * 0.5f + 0.5f) * 720.0f);
    return x >= 2 && y >= 2 && x < 1278 && y < 718;
}

Vec3 translationAt(const Mesh& mesh, float t)
{
    return Vec3{mesh.instances[0][kTX].evaluate(t), mesh.instances[0][kTY].evaluate(t),
                mesh.instances[0][kTZ].evaluate(t)};
}

}  // namespace

class PartSixTest : public DemoGlTest {
protected:
    void SetUp() override
    {
        DemoGlTest::SetUp();
        if (IsSkipped())
            return;
        // The generated scene with its textures, lightmaps and material files.
        const fs::path run = std::getenv("TARVEX_RUN_DIR");
        fs::create_directories("scenes");
        fs::copy_file(run / "scenes/scene5.fbx", "scenes/scene5.fbx");
        for (const fs::directory_entry& entry : fs::directory_iterator(run / "textures"))
            if (entry.path().filename() != "overlays")  // the fixture's stand-in mask stays
                fs::copy(entry.path(), "textures" / entry.path().filename(), fs::copy_options::recursive);
        fs::copy(run / "materials", "materials", fs::copy_options::recursive);
    }

    // The frame at music time t (part six's clock t - 144) and timeline row.
    void renderAt(float t, double row, float accumulated)
    {
        demo.engine.time = 144.0f + t;
        demo.engine.row = row;
        demo.engine.accumulatedTime = accumulated;
        glViewport(0, 0, 1280, 720);
        demo.renderPartSix();
    }
};

TEST_F(PartSixTest, SetUpHangsTheStrandsAndTheFirstFrameGlowsWithoutStepping)
{
    writeTrack("curCam", {{0, 0.0f, 0}});
    initShared();
    demo.initPartSix();

    EXPECT_EQ(demo.sparkSpawnTracks[1]->name, "SpawnPTwo");
    EXPECT_EQ(demo.sparkRotationTracks[0][2]->name, "POneRZ");
    EXPECT_EQ(demo.sparkRotationTracks[1][0]->name, "PTwoRX");
    ASSERT_EQ(demo.partSixCameraList.size(), 6u);
    EXPECT_EQ(demo.partSixCameraList[5], &demo.partSixCameras[5]);
    EXPECT_EQ(demo.sceneFiveBar->name, "Scene Five");
    for (const SparkPool* pool : {&sparkPoolOne, &sparkPoolTwo}) {
        ASSERT_EQ(pool->positions.size(), kSparkPoolSize);
        EXPECT_EQ(pool->cursor, 0u);
        EXPECT_NE(pool->positionBuffer, pool->velocityBuffer);
        EXPECT_EQ(pool->positions[kSparkPoolSize - 1].w, 0.0f);
    }

    // Straight from the anchor (w 1) towards the end piece's place at time 0 (w 0), at rest.
    const Vec3 end = translationAt(demo.koncowkaMesh, 0.0f);
    const Strand& one = demo.strandOne;
    ASSERT_EQ(one.count, 128u);
    EXPECT_EQ(one.points[0].x, strandOneAnchor.x);
    EXPECT_EQ(one.points[0].w, 1.0f);
    EXPECT_NEAR(one.points[64].y, strandOneAnchor.y + 0.5f * (end.y - strandOneAnchor.y), 1e-4f);
    EXPECT_EQ(one.points[127].w, 1.0f - 127.0f / 128.0f);
    EXPECT_EQ(one.previousPoints[127].x, one.points[127].x);
    EXPECT_EQ(one.timeStep, 0.016666668f);
    EXPECT_EQ(one.texture.name, "sprite");
    EXPECT_EQ(demo.strandTwo.points[0].x, strandTwoAnchor.x);

    // However much time has gathered, the first frame takes no step.
    ASSERT_TRUE(partSixFirstFrame);
    const std::vector<Vec4> before = one.points;
    renderAt(10.0f, 3100.0, 1.5f);
    EXPECT_FALSE(partSixFirstFrame);
    EXPECT_EQ(demo.engine.accumulatedTime, 0.0f);
    EXPECT_EQ(one.points[40].y, before[40].y);
    EXPECT_EQ(demo.engine.currentFrameBuffer, &demo.glowCombinedFbo);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 720);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The ring glows: just outside its tube the combined image is brighter than the colour pass,
    // and nowhere darker.
    demo.partSixCameras[0].setPerspective(34.71f, 1280, 720, 0.1f, 400.0f);
    const Mat4 pv = mulMat4(demo.partSixCameras[0].projection(), demo.partSixCameras[0].update(10.0f));
    const std::vector<float> colour = readImage(demo.mainHdrFbo.fbo, 1280, 720);
    const std::vector<float> combined = readImage(demo.glowCombinedFbo.fbo, 1280, 720);
    int x = 0, y = 0;
    // The ring's centre, and a point above the top of its tube (radius 20.9, tube 1.3).
    ASSERT_TRUE(project(pv, Vec3{0.115f, 52.74f + 20.885f + 3.0f, -3.6f}, x, y));
    EXPECT_GT(luminance(combined, 1280, x, y), luminance(colour, 1280, x, y) + 0.02f) << x << ", " << y;
    for (int sy = 20; sy < 720; sy += 97)
        for (int sx = 20; sx < 1280; sx += 131)
            ASSERT_GE(luminance(combined, 1280, sx, sy), luminance(colour, 1280, sx, sy) - 1e-3f) << sx << ", " << sy;

    // The screen shows the tone-mapped frame, not black.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    const std::array<int, 4> lit = pixelAt(x, y - 8);
    EXPECT_GT(lit[0] + lit[1] + lit[2], 30);
}

TEST_F(PartSixTest, StepsFollowTheAccumulatedTimeAndSparksBurstFromTheirEndPiece)
{
    writeTrack("curCam", {{0, 2.9f, 0}, {3010, -1.0f, 0}, {3020, 9.0f, 0}});
    writeTrack("SpawnPOne", {{0, 1.0f, 0}});
    writeTrack("SpawnPTwo", {{0, 0.5f, 0}});
    writeTrack("POneRX", {{0, -90.0f, 0}});
    initShared();
    demo.initPartSix();

    renderAt(10.0f, 3000.0, 0.0f);  // the first frame
    EXPECT_EQ(demo.partSixCurrentCamera, 2);

    // Half a second: 29 steps, each emitting nine sparks into pool one; pool two's track sits at
    // exactly one half and never fires.
    renderAt(10.5f, 3010.0, 0.5f);
    EXPECT_EQ(demo.partSixCurrentCamera, 0);
    EXPECT_EQ(sparkPoolOne.cursor, 29u * 9u);
    EXPECT_EQ(sparkPoolTwo.cursor, 0u);
    EXPECT_LT(demo.engine.accumulatedTime, 0.016666668f);
    EXPECT_GT(demo.engine.accumulatedTime, 0.0f);

    // Both strands end every step pinned: point 0 on the anchor, point 127 on the end piece's
    // place, every w 255/256.
    for (const auto& [strand, anchor, piece] :
         {std::tuple{&demo.strandOne, strandOneAnchor, &demo.koncowkaMesh},
          std::tuple{&demo.strandTwo, strandTwoAnchor, &demo.koncowkaTwoMesh}}) {
        EXPECT_EQ(strand->points[0].x, anchor.x);
        EXPECT_EQ(strand->points[0].y, anchor.y);
        EXPECT_EQ(strand->points[0].z, anchor.z);
        const Vec3 end = translationAt(*piece, 10.5f);
        EXPECT_NEAR(strand->points[127].y, end.y, 0.5f);
        for (const Vec4& p : strand->points)
            ASSERT_EQ(p.w, 0.99609375f);
        // The middle hangs: it has moved off the straight line it started on.
        EXPECT_LT(strand->points[64].y, 0.5f * (anchor.y + end.y));
    }

    // The sparks rise from "koncowka" and are drawn where they are.
    const Vec3 origin = translationAt(demo.koncowkaMesh, 10.5f);
    const Vec4 first = sparkPoolOne.positions[0];
    EXPECT_GT(first.y, origin.y + 2.0f);
    const std::vector<float> withSparks = readImage(demo.mainHdrFbo.fbo, 1280, 720);
    // Out-of-range camera values hold the last camera; no step without gathered time.
    const uint32_t cursor = sparkPoolOne.cursor;
    renderAt(10.6f, 3020.0, 0.01f);
    EXPECT_EQ(demo.partSixCurrentCamera, 5);
    EXPECT_EQ(sparkPoolOne.cursor, cursor);

    // The same frame again with the pools emptied: the sparks' pixels lose their light.
    const SparkPool live = sparkPoolOne;
    resetSparkPool(sparkPoolOne);
    resetSparkPool(sparkPoolTwo);
    renderAt(10.5f, 3010.0, 0.0f);
    const std::vector<float> without = readImage(demo.mainHdrFbo.fbo, 1280, 720);
    Camera& camera = *demo.partSixCameraList[0];
    camera.setPerspective(34.71f, 1280, 720, 0.1f, 400.0f);
    const Mat4 pv = mulMat4(camera.projection(), camera.update(10.5f));
    int drawn = 0;
    for (uint32_t i = 0; i < cursor; ++i) {
        const Vec4 p = live.positions[i];
        int x = 0, y = 0;
        if (project(pv, Vec3{p.x, p.y, p.z}, x, y) &&
            luminance(withSparks, 1280, x, y) > luminance(without, 1280, x, y) + 0.3f)
            ++drawn;
    }
    EXPECT_GT(drawn, static_cast<int>(cursor) / 5);  // the rest hide behind each other and the lantern
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartSixTest, BacklogAboveTwoSecondsIsDroppedAndStrandEndsArePinnedAtTheStepsMoment)
{
    writeTrack("SpawnPOne", {{0, 1.0f, 0}});
    initShared();
    demo.initPartSix();
    renderAt(10.0f, 0.0, 0.0f);  // the first frame

    // Pool one emits nine sparks a step, so its cursor counts the steps. Above two seconds the whole
    // backlog is dropped; exactly two seconds are all stepped.
    renderAt(12.5f, 0.0, 2.5f);
    EXPECT_EQ(demo.engine.accumulatedTime, 0.0f);
    EXPECT_EQ(sparkPoolOne.cursor, 0u);
    renderAt(14.5f, 0.0, 2.0f);
    EXPECT_EQ(sparkPoolOne.cursor, 120u * 9u);
    EXPECT_LT(demo.engine.accumulatedTime, 0.016666668f);

    // One step in a frame at t with 0.02 s gathered stands for the moment t - 0.02: each strand's
    // lower end lies exactly on its end piece's place then, its upper end on its anchor.
    const float t = 20.0f;
    const float s = t - 0.02f;
    renderAt(t, 0.0, 0.02f);
    EXPECT_EQ(sparkPoolOne.cursor, 121u * 9u);
    for (const auto& [strand, anchor, piece] :
         {std::tuple{&demo.strandOne, strandOneAnchor, &demo.koncowkaMesh},
          std::tuple{&demo.strandTwo, strandTwoAnchor, &demo.koncowkaTwoMesh}}) {
        const Vec3 end = translationAt(*piece, s);
        const Vec3 endAtFrame = translationAt(*piece, t);
        ASSERT_TRUE(end.x != endAtFrame.x || end.y != endAtFrame.y || end.z != endAtFrame.z)
            << "the end piece moves within the step";
        const Vec4 last = strand->points[127];
        EXPECT_EQ(last.x, end.x);
        EXPECT_EQ(last.y, end.y);
        EXPECT_EQ(last.z, end.z);
        EXPECT_EQ(last.w, 0.99609375f);
        const Vec4 first = strand->points[0];
        EXPECT_EQ(first.x, anchor.x);
        EXPECT_EQ(first.y, anchor.y);
        EXPECT_EQ(first.z, anchor.z);
        EXPECT_EQ(first.w, 0.99609375f);
    }
}

// The generated finale as the show grades it: the generated tracks, exposure, mask and look-up
// strip. From every shot but the close one under the ring, little of the picture is near white
// (the ring, its glow and the lit windows), and the night is not simply black.
TEST_F(PartSixTest, TheGeneratedFinaleReadsAsNight)
{
    const fs::path run = std::getenv("TARVEX_RUN_DIR");
    fs::copy(run / "sync", "sync", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ensureDemoOclContext();
    writeSharedTextures();
    for (const char* file : {"color_lut_one.png", "overlays/mask0.jpg", "overlays/mask0_alpha.png",
                             "overlays/mask1.jpg", "overlays/mask1_alpha.png"})
        fs::copy_file(run / "textures" / file, fs::path("textures") / file, fs::copy_options::overwrite_existing);
    demo.initSharedResources();
    demo.initPartSix();

    // Show seconds: two in each four-bar shot of cameras 1 to 4, and in the pull-back of camera 6.
    const float times[] = {146.0f, 148.5f, 151.0f, 154.0f, 157.0f, 160.0f, 163.0f, 166.0f, 175.0f, 178.0f,
                           181.0f, 184.0f, 187.0f, 190.0f, 193.0f, 196.0f, 200.0f, 205.0f};
    float sumBright = 0.0f, sumMean = 0.0f;
    std::vector<unsigned char> rgb(1280 * 720 * 3);
    for (float time : times) {
        const double row = time * 64.0 / 3.0;
        demo.toneMappingParams.members[4].value[0] = demo.exposureTrack->valueAt(row);
        demo.toneMappingParams.upload();
        renderAt(time - 144.0f, row, 0.0f);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 1280, 720, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        // Luminance as image tools give it on the display values (Rec. 709 weights), 0..255.
        int bright = 0;
        double sum = 0.0;
        for (size_t i = 0; i < rgb.size(); i += 3) {
            const double l = 0.2126 * rgb[i] + 0.7152 * rgb[i + 1] + 0.0722 * rgb[i + 2];
            sum += l;
            bright += l >= 160.0 ? 1 : 0;
        }
        const float share = 100.0f * static_cast<float>(bright) / (1280.0f * 720.0f);
        const float mean = static_cast<float>(sum / (1280.0 * 720.0));
        EXPECT_LT(share, 15.0f) << "per cent near white at " << time << " s";
        EXPECT_GT(mean, 12.0f) << "mean luminance at " << time << " s";
        sumBright += share;
        sumMean += mean;
    }
    const float count = static_cast<float>(std::size(times));
    EXPECT_LT(sumBright / count, 8.0f);
    EXPECT_LT(sumMean / count, 60.0f);
}
