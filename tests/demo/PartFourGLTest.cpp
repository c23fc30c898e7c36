// Part four on a real context with the generated greetings scene: the stage shaded and inked in
// the HDR target, the light where the part puts it, a particle word drawn onto the screen only
// while its draw track is above one half, the fixed steps taken from the accumulated time, only for
// the groups whose step track is above one half, and the respawn with group three's filter alone.

#include "DemoTestSupport.h"

#include "demo/Greetings.h"
#include "scene/fbx/FbxScene.h"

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

// The float4 values of a GL vertex buffer or of an OpenCL stream of one group.
std::vector<Vec4> readVertexBuffer(GLuint vbo)
{
    glFinish();
    std::vector<Vec4> values(kGreetParticles);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(values.size() * sizeof(Vec4)), values.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}

std::vector<Vec4> readStream(cl_mem stream)
{
    std::vector<Vec4> values(kGreetParticles);
    clEnqueueReadBuffer(oclContext.queue.get(), stream, CL_TRUE, 0, values.size() * sizeof(Vec4), values.data(), 0,
                        nullptr, nullptr);
    return values;
}

bool same(const Vec4& a, const Vec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Sets a track to one value everywhere.
void setTrack(SyncTrack* track, float value)
{
    track->keys = {SyncKey{0, value, 0}};
    track->keyCount = 1;
}

// Moves a word mesh of the scene, keeping its shape, into the box of half sizes (half, half) around
// (x, y) in its own coordinates.
void moveWordInto(FbxScene& scene, const std::string& name, double x, double y, double half)
{
    const int node = fbxFindChild(scene, 0, name);
    ASSERT_GE(node, 0) << name;
    auto* mesh = const_cast<FbxMesh*>(fbxNodeMesh(scene, scene.nodes[static_cast<size_t>(node)]));
    ASSERT_NE(mesh, nullptr) << name;
    ASSERT_FALSE(mesh->controlPoints.empty()) << name;
    double lowX = 1e30, highX = -1e30, lowY = 1e30, highY = -1e30;
    for (const FbxDouble3& p : mesh->controlPoints) {
        lowX = std::min(lowX, p.x);
        highX = std::max(highX, p.x);
        lowY = std::min(lowY, p.y);
        highY = std::max(highY, p.y);
    }
    const double scale = 2.0 * half / std::max(highX - lowX, highY - lowY);
    for (FbxDouble3& p : mesh->controlPoints) {
        p.x = x + (p.x - 0.5 * (lowX + highX)) * scale;
        p.y = y + (p.y - 0.5 * (lowY + highY)) * scale;
    }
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

    // A backlog of two seconds: taken whole where the steps run at under half of real time, cut
    // with the rest dropped where they do not; either way less than a step is left for the next frame.
    demo.engine.accumulatedTime = 2.0f;
    demo.renderPartFour();
    EXPECT_LT(demo.engine.accumulatedTime, step);
    EXPECT_GE(demo.engine.accumulatedTime, 0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartFourTest, AStepMovesOnlyTheGroupsWhoseStepTrackIsAboveHalf)
{
    initShared();
    demo.initPartFour();
    setTrack(demo.groupStepTracks[0], 1.0f);
    setTrack(demo.groupStepTracks[1], 0.5f);  // exactly one half: not stepped
    // Group three has no track: 0.
    demo.engine.time = 100.0f;
    demo.engine.deltaTime = 0.02f;
    glViewport(0, 0, 1280, 720);
    demo.renderPartFour();  // the first frame takes no step

    std::vector<std::vector<Vec4>> positions, velocities;
    for (size_t g = 0; g < 3; ++g) {
        positions.push_back(readVertexBuffer(demo.greetParticles.buffers[g].vbo));
        velocities.push_back(readStream(demo.greetParticles.buffers[g].velocities.get()));
    }
    // One step.
    demo.engine.accumulatedTime = 0.016666668f;
    demo.renderPartFour();
    EXPECT_EQ(demo.engine.accumulatedTime, 0.0f);
    for (size_t g = 0; g < 3; ++g) {
        SCOPED_TRACE(g + 1);
        const std::vector<Vec4> p = readVertexBuffer(demo.greetParticles.buffers[g].vbo);
        const std::vector<Vec4> v = readStream(demo.greetParticles.buffers[g].velocities.get());
        int moved = 0, sped = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            moved += !same(p[i], positions[g][i]);
            sped += !same(v[i], velocities[g][i]);
        }
        if (g == 0) {
            // A step sets a few hundred resting particles off and carries the moving ones on.
            EXPECT_GT(moved, 100);
            EXPECT_GT(sped, 100);
        } else {
            EXPECT_EQ(moved, 0);
            EXPECT_EQ(sped, 0);
        }
    }
}

TEST_F(PartFourTest, RespawnUploadsEveryGroupAnewAndHidesOnlyGroupThreesRegion)
{
    initShared();
    demo.initPartFour();
    // A step moves every word first.
    for (SyncTrack* track : demo.groupStepTracks)
        setTrack(track, 1.0f);
    demo.engine.time = 100.0f;
    demo.engine.deltaTime = 0.02f;
    glViewport(0, 0, 1280, 720);
    demo.renderPartFour();
    demo.engine.accumulatedTime = 0.016666668f;
    demo.renderPartFour();
    const GLuint firstVbo = demo.greetParticles.buffers[0].vbo;

    // Words one, three and eight moved wholly inside the regions their set-up filters hide.
    FbxScene& scene = *demo.partFourScene;
    moveWordInto(scene, "greet1", 0.0, 0.1, 0.15);   // -0.2 < x < 0.2, -0.1 < y < 0.3
    moveWordInto(scene, "greet3", 3.0, 0.0, 0.5);    // x > 2 or y > 0.2
    moveWordInto(scene, "greet8", 0.71, 0.0, 0.12);  // 0.48 < x < 0.94, -0.16 < y < 0.16
    spawnGreetGroups(demo, false, demo.engine.deltaTime);

    auto inRegion = [](int group, const Vec4& p) {
        if (p.y == -100.0f)
            return false;
        if (group == 1)
            return p.x > -0.2f && p.x < 0.2f && p.y > -0.1f && p.y < 0.3f;
        if (group == 3)
            return p.x > 2.0f || p.y > 0.2f;
        return p.x > 0.48f && p.x < 0.94f && p.y > -0.16f && p.y < 0.16f;
    };
    for (int group : {1, 3, 8}) {
        SCOPED_TRACE(group);
        const std::vector<Vec4> p = readVertexBuffer(demo.greetParticles.buffers[static_cast<size_t>(group - 1)].vbo);
        int shown = 0, hidden = 0;
        for (const Vec4& point : p) {
            shown += inRegion(group, point);
            hidden += point.y == -100.0f;
        }
        if (group == 3) {
            EXPECT_EQ(shown, 0);
            EXPECT_GT(hidden, kGreetParticles * 9 / 10);
        } else {
            EXPECT_GT(shown, kGreetParticles * 9 / 10) << "the respawn does not filter this group";
        }
    }
    // Every group is uploaded whole into the same buffers: at rest, with its full life.
    EXPECT_EQ(demo.greetParticles.buffers[0].vbo, firstVbo);
    for (const ParticleBuffer& buffer : demo.greetParticles.buffers) {
        SCOPED_TRACE(buffer.name);
        ASSERT_EQ(buffer.segments.size(), 1u);
        EXPECT_EQ(buffer.segments[0].end, kGreetParticles);
        const std::vector<Vec4> v = readStream(buffer.velocities.get());
        const std::vector<Vec4> d = readStream(buffer.data.get());
        int moving = 0, notFresh = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            moving += !same(v[i], Vec4{0, 0, 0, 0});
            notFresh += !same(d[i], Vec4{120, 0, 0, 0});
        }
        EXPECT_EQ(moving, 0);
        EXPECT_EQ(notFresh, 0);
    }
}
