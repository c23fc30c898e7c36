// Part two on the generated show content: the set-up's sprite generator and city, and frames of
// the renderer with the missile steps, the ink edges and the trail sprites; the emission of each
// step at its own moment and only after part time 17, and the rockets shown only after 40 s.

#include "DemoTestSupport.h"

#include "demo/PartTwo.h"

#include <algorithm>
#include <cmath>
#include <span>

using namespace demotest;

namespace {

// RGBA bytes of a whole colour texture.
std::vector<uint8_t> textureBytes(GLuint texture, int width, int height)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// RGBA bytes of the back buffer.
std::vector<uint8_t> screenBytes()
{
    std::vector<uint8_t> bytes(1280 * 720 * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// Pixels whose colour differs by more than a little between two screens.
int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int differing = 0;
    for (size_t n = 0; n < a.size(); n += 4)
        differing += std::abs(a[n] - b[n]) + std::abs(a[n + 1] - b[n + 1]) + std::abs(a[n + 2] - b[n + 2]) > 30;
    return differing;
}

// Sets a track to one value everywhere.
void setTrack(SyncTrack* track, float value)
{
    track->keys = {SyncKey{0, value, 0}};
    track->keyCount = 1;
}

GLuint colourTexture(const FrameBuffer& fbo, int index)
{
    for (const FboAttachment& a : fbo.attachments)
        if (a.kind != DEPTH && a.colourIndex == index)
            return a.texture;
    return 0;
}

}  // namespace

class PartTwoTest : public DemoGlTest {
protected:
    void SetUp() override
    {
        DemoGlTest::SetUp();
        if (IsSkipped())
            return;
        // The generated show: scenes, textures and tracks, copied so nothing is written beside them.
        const fs::path run = std::getenv("TARVEX_RUN_DIR");
        for (const char* folder : {"scenes", "textures", "sync"})
            fs::copy(run / folder, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories("materials");
        ensureDemoOclContext();
        demo.initSharedResources();
        demo.initPartTwo();
    }

    // One frame at the music time, after `accumulated` seconds of steps piled up.
    void renderAt(float musicTime, float accumulated)
    {
        demo.engine.time = musicTime;
        demo.engine.row = static_cast<double>(musicTime) * 64.0 / 3.0;
        demo.engine.accumulatedTime = accumulated;
        glViewport(0, 0, 1280, 720);
        demo.renderPartTwo();
    }
};

TEST_F(PartTwoTest, SetUpBuildsTheCityAndAHardSpriteMask)
{
    ASSERT_EQ(demo.partTwoCameraList.size(), 9u);
    EXPECT_EQ(demo.partTwoCameraList[8], &demo.partTwoCameras[8]);
    EXPECT_EQ(demo.buildingGroupThree[12].name, "bud3_12");
    EXPECT_EQ(demo.buildingGroupEight[6].name, "bud8_06");
    EXPECT_EQ(demo.edgesScreen.features, std::vector<int>{Adjacency});
    EXPECT_EQ(demo.edgesScreen.samplers, std::vector<int>{Depth});
    for (const Mesh& building : demo.buildingGroupFive) {
        EXPECT_FLOAT_EQ(building.materials[0].edgeWidth, 0.0015f);
        EXPECT_FLOAT_EQ(building.materials[0].creaseThreshold, 0.92f);
        for (const MeshAttribute& a : building.attributes)
            EXPECT_TRUE(a.data.empty()) << building.name;
    }
    ASSERT_EQ(demo.missileSystem.buffers.size(), 5u);
    EXPECT_EQ(demo.missileSystem.buffers[4].segments.size(), 1u);
    EXPECT_EQ(demo.missileEmitters[2].name, "Missile3_");
    EXPECT_EQ(demo.engine.currentFrameBuffer, &demo.particleGenFbo);

    // The puff fills the middle of the sprite; the mask is a hard 0/255 and a little larger.
    const std::vector<uint8_t> shade = textureBytes(colourTexture(demo.particleGenFbo, 0), 64, 64);
    const std::vector<uint8_t> mask = textureBytes(colourTexture(demo.particleGenFbo, 1), 64, 64);
    int covered = 0;
    int masked = 0;
    for (size_t n = 0; n < 4096; ++n) {
        ASSERT_TRUE(mask[4 * n + 3] == 0 || mask[4 * n + 3] == 255) << "texel " << n;
        covered += shade[4 * n + 3] > 0;
        masked += mask[4 * n + 3] == 255;
        if (shade[4 * n + 3] > 0) {
            ASSERT_EQ(mask[4 * n + 3], 255) << "texel " << n;
        }
    }
    EXPECT_GT(covered, 4096 / 4);
    EXPECT_GT(masked, covered);
    EXPECT_LT(masked, 4096);
    EXPECT_EQ(mask[4 * (32 * 64 + 32) + 3], 255);
    EXPECT_EQ(mask[3], 0);
    // The smoke sprites draw only texels 9 to 52 across and 11 to 52 down of the image (the
    // rectangle their geometry stage keeps): the whole mask must lie there.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (mask[4 * static_cast<size_t>(y * 64 + x) + 3] != 0) {
                ASSERT_TRUE(x >= 9 && x <= 52 && y >= 11 && y <= 52) << "mask texel " << x << ", " << y;
            }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartTwoTest, OverlappingSmokeSpritesMeetAsOneBodyInkedOnlyOnItsOutline)
{
    // Two puffs of the generated sprite side by side, half overlapping, the right one a little
    // nearer, drawn as the renderer draws the trails (depth tested, not blended). Where they
    // overlap, each one's ink border lies behind the other's bulging surface and is hidden, so
    // the pair reads as one lump of smoke inked round its outline; flat cards would show the
    // nearer sprite's whole border across the other.
    constexpr int kSize = 256;
    FrameBuffer target;
    target.create("Smoke target", 1.0f, {{DEPTH, 0, kSize, kSize}, {COLOR8, 0, kSize, kSize}});
    const Mat4 projection = perspective(0.8f, 1.0f, 0.1f, 100.0f);
    Mat4 view{};
    for (int i = 0; i < 4; ++i)
        view.at(i, i) = 1.0f;
    const Vec4 left{-0.3f, 0.0f, -10.0f, 0.5f};
    const Vec4 right{0.3f, 0.0f, -9.95f, 0.5f};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);

    // RGBA bytes of the target after drawing `points`.
    auto draw = [&](std::vector<Vec4> points) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        useSmokeProgram(demo.missileSystem.shader, colourTexture(demo.particleGenFbo, 0),
                        colourTexture(demo.particleGenFbo, 1), 1.0f, view, projection, {0.3f, 0.6f, 0.7f},
                        {1.0f, 0.9f, 0.8f});
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(Vec4)), points.data(),
                     GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return textureBytes(colourTexture(target, 0), kSize, kSize);
    };
    const std::vector<uint8_t> leftAlone = draw({left});
    const std::vector<uint8_t> rightAlone = draw({right});
    const std::vector<uint8_t> both = draw({left, right});
    glDeleteBuffers(1, &buffer);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Ink is the near-black of the border; the smoke's darkest band is far lighter.
    auto ink = [](const std::vector<uint8_t>& rgba, size_t n) {
        return rgba[n + 3] > 0 && rgba[n] < 50 && rgba[n + 1] < 50 && rgba[n + 2] < 50;
    };
    int overlap = 0;
    int borderInOverlap = 0;  // ink of either sprite alone lying inside the other
    int inkInOverlap = 0;     // ink of the pair there
    int inkOfPair = 0;
    int inkOfLeft = 0;
    for (size_t n = 0; n < both.size(); n += 4) {
        inkOfPair += ink(both, n);
        inkOfLeft += ink(leftAlone, n);
        if (leftAlone[n + 3] == 0 || rightAlone[n + 3] == 0)
            continue;
        ++overlap;
        borderInOverlap += ink(leftAlone, n) + ink(rightAlone, n);
        inkInOverlap += ink(both, n);
    }
    ASSERT_GT(overlap, 500) << "the puffs must overlap";
    ASSERT_GT(borderInOverlap, 100) << "their borders must cross the overlap";
    EXPECT_LT(inkInOverlap, borderInOverlap / 4) << "ink inside the pair's body";
    EXPECT_GT(inkOfPair, inkOfLeft) << "the pair's outline is inked";
}

TEST_F(PartTwoTest, FrameDrawsTheCityWithInkEdgesAndLaunchedTrails)
{
    // Before the launch the steps only drain the accumulated time: the first frame after part one
    // takes all 3840 steps of its 24 s, which move nothing, and drops none.
    partTwoDroppedSteps.said = false;
    renderAt(30.0f, 24.0f);
    EXPECT_FALSE(partTwoDroppedSteps.said) << "steps that move nothing were dropped";
    EXPECT_LT(demo.engine.accumulatedTime, 0.00625f);
    EXPECT_GE(demo.engine.accumulatedTime, 0.0f);
    const std::vector<uint8_t> early = textureBytes(colourTexture(demo.particlesFbo, 0), 1280, 720);
    for (size_t n = 3; n < early.size(); n += 4)
        ASSERT_EQ(early[n], 0) << "particle texel " << n / 4 << " before any emission";

    // After the launch, half a second of steps: the trails reach "Particles FBO" and the screen.
    renderAt(45.0f, 0.5f);
    EXPECT_LT(demo.engine.accumulatedTime, 0.00625f);
    EXPECT_EQ(demo.engine.currentFrameBuffer, &demo.particlesFbo);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    const std::vector<uint8_t> particles = textureBytes(colourTexture(demo.particlesFbo, 0), 1280, 720);
    int sprites = 0;
    for (size_t n = 3; n < particles.size(); n += 4)
        sprites += particles[n] > 0;
    EXPECT_GT(sprites, 50);
    const std::vector<uint8_t> withEdges = screenBytes();
    // The same frame without ink (zero-width lines) differs where the edges were drawn.
    for (std::span<Mesh> group : {std::span<Mesh>(demo.buildingGroupOne), std::span<Mesh>(demo.buildingGroupTwo),
                                  std::span<Mesh>(demo.buildingGroupThree), std::span<Mesh>(demo.buildingGroupFour),
                                  std::span<Mesh>(demo.buildingGroupFive), std::span<Mesh>(demo.buildingGroupSix),
                                  std::span<Mesh>(demo.buildingGroupSeven), std::span<Mesh>(demo.buildingGroupEight),
                                  std::span<Mesh>(demo.rocketMeshes)})
        for (Mesh& mesh : group)
            for (Material& m : mesh.materials) {
                m.edgeWidth = 0.0f;
                m.edgeOverhang = 0.0f;
            }
    renderAt(45.0f, 0.0f);
    const std::vector<uint8_t> withoutEdges = screenBytes();
    int darker = 0;
    for (size_t n = 0; n < withEdges.size(); n += 4) {
        const int a = withEdges[n] + withEdges[n + 1] + withEdges[n + 2];
        const int b = withoutEdges[n] + withoutEdges[n + 1] + withoutEdges[n + 2];
        darker += a + 30 < b;
    }
    EXPECT_GT(darker, 200);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartTwoTest, CurCamPicksTheCameraTruncatedAndClampedAndCameraOneIsReset)
{
    ASSERT_NE(demo.curCamTrack, nullptr);
    const struct {
        float value;
        int camera;
    } cases[] = {{2.9f, 2}, {-0.5f, 0}, {12.0f, 8}};
    for (const auto& c : cases) {
        demo.curCamTrack->keys = {{0, c.value, 0}};
        demo.curCamTrack->keyCount = 1;
        renderAt(30.0f, 0.0f);
        EXPECT_EQ(demo.partTwoCurrentCamera, c.camera) << "curCam " << c.value;
    }
    // Whatever the set-up gave it, camera 1 draws with 53 degrees, near 0.01 and far 600 at the
    // window's own aspect (1280 / 720 = 1.7777778, not the whole-number quotient 1).
    const Camera& first = demo.partTwoCameras[0];
    EXPECT_FLOAT_EQ(first.fov, 53.0f);
    EXPECT_FLOAT_EQ(first.near, 0.01f);
    const Mat4 wanted = perspective(0.92502373f, 1280.0f / 720.0f, 0.01f, 600.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(first.projectionMatrix.m[i], wanted.m[i]) << "element " << i;
    EXPECT_FLOAT_EQ(demo.partTwoCameras[1].fov, 60.0f);
    const Mat4 others = perspective(1.0471967f, 1280.0f / 720.0f, 0.2f, 400.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(demo.partTwoCameras[1].projectionMatrix.m[i], others.m[i]) << "element " << i;
}


TEST_F(PartTwoTest, EachStepEmitsAtItsOwnMomentAndOnlyAfterPartTimeSeventeen)
{
    // The first rocket's trail launched at rest, straight from the rocket.
    ConeEmitter& emitter = demo.missileEmitters[0];
    setTrack(emitter.speedTrack, 0.0f);
    setTrack(emitter.jitterTrack, 0.0f);

    // Part time exactly 17: a step is taken but nothing is emitted.
    renderAt(41.0f, 0.01f);
    EXPECT_LT(demo.engine.accumulatedTime, 0.00625f);
    EXPECT_EQ(emitter.cursor, 0);

    // Part time 20 with 0.01 s gathered: one step, standing for the moment 19.99.
    const float t = 20.0f;
    const float moment = t - 0.01f;
    renderAt(24.0f + t, 0.01f);
    ASSERT_EQ(emitter.cursor, 20);
    const AnimCurveSet& curves = demo.rocketMeshes[0].instances[0];
    const Vec3 then{curves[kTX].evaluate(moment), curves[kTY].evaluate(moment), curves[kTZ].evaluate(moment)};
    const Vec3 now{curves[kTX].evaluate(t), curves[kTY].evaluate(t), curves[kTZ].evaluate(t)};
    ASSERT_GT(std::abs(then.y - now.y), 0.02f) << "the rocket climbs within the step";
    std::vector<Vec4> batch(20);
    glBindBuffer(GL_ARRAY_BUFFER, demo.missileSystem.buffers[0].vbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(batch.size() * sizeof(Vec4)), batch.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (const Vec4& p : batch) {
        EXPECT_NEAR(p.x, then.x, 2e-3f);
        EXPECT_NEAR(p.y, then.y, 2e-3f);
        EXPECT_NEAR(p.z, then.z, 2e-3f);
    }
}

TEST_F(PartTwoTest, RocketsAreShownOnlyAfterFortySeconds)
{
    // A camera that has the first rocket in view at that time.
    int camera = -1;
    for (int c = 0; c < 9 && camera < 0; ++c) {
        const Mat4 pv = mulMat4(demo.partTwoCameras[c].projection(), demo.partTwoCameras[c].update(16.0f));
        const Mat4 m = demo.rocketMeshes[0].modelMatrix(16.0f, false, true);
        const Vec4 clip = mulMat4Vec4(pv, Vec4{m.m[12], m.m[13], m.m[14], 1.0f});
        if (clip.w > 0.0f && std::abs(clip.x) < 0.9f * clip.w && std::abs(clip.y) < 0.9f * clip.w)
            camera = c;
    }
    ASSERT_GE(camera, 0) << "no camera sees the first rocket at 40 s";
    setTrack(demo.curCamTrack, static_cast<float>(camera));

    // At exactly 40 s the rockets are hidden; the frame repeats exactly. A moment later they are
    // drawn, with their ink.
    renderAt(40.0f, 0.0f);
    const std::vector<uint8_t> hidden = screenBytes();
    renderAt(40.0f, 0.0f);
    EXPECT_EQ(differingPixels(hidden, screenBytes()), 0);
    renderAt(std::nextafter(40.0f, 41.0f), 0.0f);
    EXPECT_GT(differingPixels(hidden, screenBytes()), 100) << "camera " << camera;
}
