// Part three on the generated pistol scene: the supersampled passes, the stencil mark of the
// pistol, the two ink passes, the side flash that only a positive "MuzzleFlashOne" draws and that
// is turned only strictly inside its time window, and frames that repeat exactly (the ink's depth
// test reads no target it is drawing into).

#include "DemoTestSupport.h"

#include "core/TweakBar.h"
#include "render/HashString.h"

#include <cmath>

using namespace demotest;

namespace {

// The generated content the part reads, copied so the test never writes into the run folder.
void copyPistolContent()
{
    const fs::path run = std::getenv("TARVEX_RUN_DIR");
    fs::create_directories("scenes");
    fs::copy_file(run / "scenes" / "scene3.fbx", "scenes/scene3.fbx");
    for (const char* texture : {"gunmetal.jpg", "flash.jpg", "flash_alpha.png"})
        fs::copy_file(run / "textures" / texture, fs::path("textures") / texture);
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
    std::vector<unsigned char> stencil;

    const float* at(int x, int y) const { return &rgba[static_cast<size_t>((y * width + x) * 4)]; }
    unsigned char stencilAt(int x, int y) const { return stencil[static_cast<size_t>(y * width + x)]; }
};

Image readTarget(const FrameBuffer& fbo, int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width * height * 4));
    image.stencil.resize(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, image.rgba.data());
    glReadPixels(0, 0, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, image.stencil.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return image;
}

// The matrix a mesh stores for a per-mesh uniform.
Mat4 storedMat4(const Mesh& mesh, const std::string& name)
{
    Mat4 m{};
    const auto found = mesh.uniforms.find(hashString(name));
    EXPECT_NE(found, mesh.uniforms.end()) << name;
    if (found != mesh.uniforms.end())
        std::copy(found->second.data, found->second.data + 16, m.m);
    return m;
}

}  // namespace

class PartThreeTest : public DemoGlTest {
protected:
    void initPart(const std::vector<TrackKey>& flashOne)
    {
        copyPistolContent();
        // A flat blue backdrop, so that ink and flashes stand out against it.
        writeSolidJpeg("textures/overlays/test0.jpg", 64, 32, {20, 40, 120});
        writeTrack("backgroundA", {{0, 1.0f, 0}});
        writeTrack("backgroundccR", {{0, 1.0f, 0}});
        writeTrack("backgroundccG", {{0, 1.0f, 0}});
        writeTrack("backgroundccB", {{0, 1.0f, 0}});
        writeTrack("backgrounddX", {{0, 1.0f, 0}});
        writeTrack("backgrounddY", {{0, 1.0f, 0}});
        writeTrack("foregroundA", {{0, 0.0f, 0}});
        writeTrack("MuzzleFlashOne", flashOne);
        initShared();
        demo.initPartThree();
    }

    void renderAt(float musicTime, double row)
    {
        demo.engine.time = musicTime;
        demo.engine.row = row;
        demo.renderPartThree();
    }
};

TEST_F(PartThreeTest, PistolIsInkedInsideAndOutlinedOutsideItsStencilMark)
{
    initPart({{0, 0.0f, 0}});
    ASSERT_NE(demo.sceneThreeBar, nullptr);
    EXPECT_EQ(demo.sceneThreeBar->name, "Scene Three");
    TwEntry* width = twFindEntry(demo.sceneThreeBar, "Silhouettes width");
    ASSERT_NE(width, nullptr);
    ASSERT_EQ(width->type, TW_TYPE_FLOAT);
    EXPECT_EQ(demo.berettaMesh.linkedShaders.size(), 4u);

    glViewport(0, 0, 1280, 720);
    renderAt(78.0f, 0.0);

    // State left for the next frame.
    EXPECT_EQ(demo.engine.currentFrameBuffer, &demo.ssaaMainHdrFbo);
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
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // The materials keep the silhouette pass's values, which go to the material file at exit.
    ASSERT_FALSE(demo.berettaMesh.materials.empty());
    for (const Material& m : demo.berettaMesh.materials) {
        EXPECT_EQ(m.renderSilhouettes, 2.0f);
        EXPECT_EQ(m.edgeWidth, 0.004f);
        EXPECT_EQ(m.creaseThreshold, 3.0f);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const Image image = readTarget(demo.ssaaMainHdrFbo, 1828, 1028);
    int marked = 0;
    int inkInside = 0;
    int outlineOutside = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float* c = image.at(x, y);
            const bool pistol = image.stencilAt(x, y) == 1;
            // The pale outline over the blue backdrop: red well above the backdrop's.
            const bool pale = c[0] > 0.4f && c[1] > 0.4f;
            marked += pistol;
            inkInside += pistol && c[0] + c[1] + c[2] < 0.004f;
            outlineOutside += !pistol && pale;
        }
    EXPECT_GT(marked, 20000) << "the pistol should cover a good part of the frame";
    EXPECT_LT(marked, image.width * image.height / 2);
    EXPECT_GT(inkInside, 200) << "black creases over the pistol";
    EXPECT_GT(outlineOutside, 500) << "pale silhouette round the pistol";
    // Everything outside the mark is backdrop or outline; the backdrop is blue.
    const float* corner = image.at(5, 5);
    EXPECT_NEAR(corner[2], 120.0f / 255.0f, 0.03f);

    // A width changed on the bar reaches the silhouette pass on the next frame.
    float& barWidth = *static_cast<float*>(width->value);
    const float shown = barWidth;
    barWidth = 0.006f;
    renderAt(78.0f, 0.0);
    barWidth = shown;  // the width lives beside the Demo, for the rest of the process
    for (const Material& m : demo.berettaMesh.materials)
        EXPECT_EQ(m.edgeWidth, 0.006f);
}

TEST_F(PartThreeTest, SideFlashIsDrawnOnlyForAPositiveTrackValue)
{
    // Off at row 0, fully on from row 10.
    initPart({{0, 0.0f, 0}, {10, 1.0f, 0}});
    glViewport(0, 0, 1280, 720);
    // t = 12.5: inside the window where the side flash is turned about its axis.
    renderAt(84.5f, 0.0);
    const Image off = readTarget(demo.ssaaMainHdrFbo, 1828, 1028);
    renderAt(84.5f, 10.0);
    const Image on = readTarget(demo.ssaaMainHdrFbo, 1828, 1028);
    renderAt(84.5f, 0.0);
    const Image offAgain = readTarget(demo.ssaaMainHdrFbo, 1828, 1028);

    // The flash is the only warm thing in the frame: backdrop blue, gunmetal grey, ink black and pale.
    auto warmPixels = [](const Image& image) {
        int warm = 0;
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            warm += image.rgba[i] > 0.5f && image.rgba[i] > image.rgba[i + 2] + 0.25f;
        return warm;
    };
    EXPECT_EQ(warmPixels(off), 0);
    EXPECT_GT(warmPixels(on), 200) << "the side flash should show with a positive value";
    EXPECT_EQ(warmPixels(offAgain), 0);
    // The same time and track values give the same frame, ink included.
    int differing = 0;
    for (size_t i = 0; i < off.rgba.size(); ++i)
        differing += off.rgba[i] != offAgain.rgba[i];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartThreeTest, SideFlashIsTurnedOnlyStrictlyInsideItsWindow)
{
    initPart({{0, 1.0f, 0}});
    glViewport(0, 0, 1280, 720);
    // A quarter turn about x by the float angle 1.570795, its sine and cosine taken in double.
    const float s = static_cast<float>(std::sin(static_cast<double>(1.570795f)));
    const float c = static_cast<float>(std::cos(static_cast<double>(1.570795f)));
    const Mat4 turn{{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
    for (const auto& [t, turned] : {std::pair{12.0f, false}, {12.5f, true}, {13.0f, false}}) {
        SCOPED_TRACE(t);
        renderAt(72.0f + t, 0.0);
        // Both flashes hang under the same pistol and puff: the front flash's matrix without its own
        // model matrix is what the side flash's model matrix goes under.
        const Mat4 under = mulMat4(storedMat4(demo.flashFrontMesh, "mvpMat"),
                                   Mat4::inverse(demo.flashFrontMesh.modelMatrix(t, false, false)));
        Mat4 expected = mulMat4(under, demo.flashLeftMesh.modelMatrix(t, false, false));
        if (turned)
            expected = mulMat4(expected, turn);
        const Mat4 side = storedMat4(demo.flashLeftMesh, "mvpMat");
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(side.m[i], expected.m[i], 1e-3f * std::max(1.0f, std::abs(expected.m[i]))) << "element " << i;
    }
}
