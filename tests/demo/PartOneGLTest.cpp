// Part one on a real context with the generated opening scene: the set-up's meshes, textures and
// tracks, and frames of the renderer: the credits plate burning in with its fades, ink edges
// over the cards, the tone-mapped picture on the screen under the mask.

#include "DemoTestSupport.h"

#include "scene/SceneImport.h"
#include "scene/fbx/FbxManager.h"
#include "scene/fbx/FbxSceneBuild.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

using namespace demotest;

namespace {

// The generated opening scene and the textures its meshes and plates read.
void copyOpeningContent()
{
    const fs::path run = std::getenv("TARVEX_RUN_DIR");
    fs::create_directories("scenes");
    fs::create_directories("materials");
    fs::copy_file(run / "scenes/scene1u.fbx", "scenes/scene1u.fbx");
    for (const auto& entry : fs::directory_iterator(run / "textures"))
        if (entry.path().extension() == ".jpg")
            fs::copy_file(entry.path(), fs::path("textures") / entry.path().filename());
}

// The HDR target's pixels, RGBA floats, bottom row first.
std::vector<float> readHdr()
{
    std::vector<float> pixels(1280 * 720 * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, demo.mainHdrFbo.fbo);
    glReadPixels(0, 0, 1280, 720, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

// Sum of the colour channels over a window of the HDR target.
float hdrSum(const std::vector<float>& hdr, int x0, int y0, int x1, int y1)
{
    float sum = 0.0f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                sum += hdr[static_cast<size_t>((y * 1280 + x) * 4 + c)];
    return sum;
}

// Where the model-view-projection puts a plate's face centre, in window pixels.
std::array<int, 2> onScreen(const Mesh& mesh, const Mat4& pv, float t)
{
    const Mat4 mvp = mulMat4(pv, mesh.modelMatrix(t, false, false));
    const Vec4 clip = mulMat4Vec4(mvp, {0.0f, 0.8f, 0.04f, 1.0f});
    return {static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 1280.0f),
            static_cast<int>((clip.y / clip.w * 0.5f + 0.5f) * 720.0f)};
}

}  // namespace

class PartOneTest : public DemoGlTest {
protected:
    void SetUp() override
    {
        DemoGlTest::SetUp();
        if (IsSkipped())
            return;
        copyOpeningContent();
        if (!demo.engine.fbxManager)
            createFbxManager(demo.engine.fbxManager);
    }
};

TEST_F(PartOneTest, SetUpLoadsTheSceneWithThePlatesOwnTexturesAndTracks)
{
    writeTrack("gfxFadeTwo", {{0, 0.25f, 0}});
    writeTrack("miscFadeThree", {{0, 0.75f, 0}});
    initShared();
    demo.initPartOne();

    EXPECT_EQ(demo.creditsShader.name, "creditsShader");
    EXPECT_EQ(demo.creditsShader.samplers, (std::vector<int>{Tex0, Tex1, Tex2, Tex3}));
    EXPECT_NE(demo.modelTweakBar, nullptr);
    const char* const textures[4][4] = {
        {"c1", "c2", "c3", "perlin"}, {"g1", "g2", "g3", "perlin"}, {"m1", "m2", "m3", "perlin"}, {"mi1", "mi2", "mi3", "perlin"}};
    const char* const tracks[4] = {"code", "gfx", "msx", "misc"};
    const char* const columns[3] = {"FadeOne", "FadeTwo", "FadeThree"};
    for (int k = 0; k < 4; ++k) {
        const Mesh& plate = demo.ksywaMeshes[k];
        EXPECT_EQ(plate.name, "ksywa" + std::to_string(k + 1));
        ASSERT_FALSE(plate.materials.empty());
        for (int slot = 0; slot < 4; ++slot) {
            const Texture& texture = plate.materials[0].textures[static_cast<size_t>(slot)];
            EXPECT_EQ(texture.name, textures[k][slot]);
            EXPECT_EQ(texture.slot, slot);
            EXPECT_NE(texture.id, kNoTexture);
        }
        ASSERT_EQ(plate.linkedShaders.size(), 3u);
        EXPECT_EQ(plate.linkedShaders[1], &demo.creditsShader);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(demo.creditFadeTracks[k][c]->name, std::string(tracks[k]) + columns[c]);
    }
    // The plates' rows are their own even though the tracks are looked up misc before msx.
    EXPECT_FLOAT_EQ(demo.creditFadeTracks[1][1]->valueAt(10.0), 0.25f);
    EXPECT_FLOAT_EQ(demo.creditFadeTracks[3][2]->valueAt(10.0), 0.75f);
    EXPECT_FLOAT_EQ(demo.creditFadeTracks[2][2]->valueAt(10.0), 0.0f);

    for (int i = 0; i < 23; ++i) {
        EXPECT_EQ(demo.kartkiMeshes[i].name, "kartki" + std::to_string(i + 1));
        EXPECT_EQ(demo.kartkiMeshes[i].linkedShaders.size(), 3u);
        EXPECT_NE(demo.kartkiMeshes[i].adjacencyBuffer, 0u);
    }
    EXPECT_EQ(demo.podlozeMesh.linkedShaders, (std::vector<Shader*>{&demo.diffuse}));
    EXPECT_EQ(demo.logoMesh.name, "logo");
    EXPECT_TRUE(demo.logoMesh.linkedShaders.empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartOneTest, FramesBurnThePlateInWithItsFadesAndInkTheCards)
{
    // The first plate's fades step from 0 to 1 at row 100; the other plates stay bare.
    for (const char* track : {"codeFadeOne", "codeFadeTwo", "codeFadeThree"})
        writeTrack(track, {{0, 0.0f, 0}, {100, 1.0f, 0}});
    writeTrack("foregroundA", {{0, 1.0f, 0}});
    initShared();
    demo.initPartOne();

    // Four seconds in, the camera passes the first plate, which has turned to face it.
    const float t = 4.0f;
    demo.engine.time = t;
    demo.engine.row = 50.0;
    demo.renderPartOne();
    const std::vector<float> bare = readHdr();
    demo.engine.row = 150.0;
    demo.renderPartOne();
    const std::vector<float> burnt = readHdr();

    EXPECT_EQ(demo.engine.currentFrameBuffer, &demo.mainHdrFbo);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

    // The plate's face: dark when bare, lettering and glow once its fades are up.
    const Mat4 pv = mulMat4(demo.partOneCamera.projection(), demo.partOneCamera.view);
    const std::array<int, 2> face = onScreen(demo.ksywaMeshes[0], pv, t);
    ASSERT_TRUE(face[0] > 100 && face[0] < 1180 && face[1] > 100 && face[1] < 620)
        << "plate at " << face[0] << ", " << face[1];
    const float before = hdrSum(bare, face[0] - 60, face[1] - 40, face[0] + 60, face[1] + 40);
    const float after = hdrSum(burnt, face[0] - 60, face[1] - 40, face[0] + 60, face[1] + 40);
    EXPECT_GT(after, before * 3.0f + 100.0f) << "bare " << before << ", burnt " << after;

    // Ink lines in the edge colour over the cards: light grey, where lit paper is warm.
    int ink = 0;
    for (size_t i = 0; i < burnt.size(); i += 4)
        if (std::abs(burnt[i] - 0.9f) < 0.03f && std::abs(burnt[i + 1] - 0.9f) < 0.03f &&
            std::abs(burnt[i + 2] - 0.9f) < 0.03f)
            ++ink;
    EXPECT_GT(ink, 200);
    for (const Mesh& card : demo.kartkiMeshes) {
        const Material& m = card.materials[0];
        EXPECT_FLOAT_EQ(m.edgeWidth, 0.005f);
        EXPECT_FLOAT_EQ(m.edgeOverhang, 0.01f);
        EXPECT_FLOAT_EQ(m.creaseThreshold, 0.9f);
        EXPECT_FLOAT_EQ(m.renderSilhouettes, 0.0f);
    }

    // The screen shows the tone-mapped picture between the mask's bars.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    int lit = 0;
    for (int y = 120; y < 600; y += 20)
        for (int x = 20; x < 1260; x += 20) {
            const std::array<int, 4> p = pixelAt(x, y);
            if (p[0] + p[1] + p[2] > 60)
                ++lit;
        }
    EXPECT_GT(lit, 50);
    for (int y : {10, 709}) {
        const std::array<int, 4> bar = pixelAt(640, y);
        EXPECT_LE(bar[0] + bar[1] + bar[2], 6) << "row " << y;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartOneTest, ACardWithoutAMaterialEndsTheSetUpWithItsName)
{
    // The opening scene with the materials of one card taken away.
    FbxScene* scene = loadFbxScene("scenes/scene1u.fbx", demo.engine.fbxManager);
    bool found = false;
    for (FbxNode& node : scene->nodes)
        if (node.name == "kartki7") {
            node.materials.clear();
            found = true;
        }
    ASSERT_TRUE(found);
    std::string error;
    ASSERT_TRUE(fbxSaveScene(*scene, "scenes/scene1u.fbx", error)) << error;

    // The child re-runs the test in a folder of its own; both know where it is.
    const fs::path output = childDir / "stdout.txt";
    EXPECT_EXIT(
        {
            if (!std::freopen(output.c_str(), "w", stdout))
                std::exit(0);
            initShared();
            demo.initPartOne();
        },
        testing::ExitedWithCode(1), "");
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = text.str();
    const std::string ending = "Critical Error\npart one: mesh kartki7 has no material\n";
    ASSERT_GE(out.size(), ending.size()) << out;
    EXPECT_EQ(out.substr(out.size() - ending.size()), ending);
}
