// Overlays on a real context: the frame the "oNo" track picks, the premultiplied composite over
// the target, plain against full overlays, the image upright and where its shift and zoom tracks
// put it, the fixed GL end state, and the shared program.

#include "DemoTestSupport.h"

#include <limits>

using namespace demotest;

TEST(OverlayFrameIndex, TruncatesTowardZeroAndClampsIntoTheLoadedFrames)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float value;
        int frames;
        int index;
    };
    const Row table[] = {
        {0.0f, 2, 0}, {1.9f, 2, 1}, {-0.5f, 2, 0}, {-0.99f, 2, 0}, {-1.0f, 2, 0}, {-7.0f, 3, 0},
        {2.0f, 2, 1}, {2.5f, 3, 2}, {99.0f, 3, 2}, {nan, 3, 0}, {3e9f, 3, 0}, {0.7f, 1, 0},
        {5.0f, 1, 0}, {0.0f, 0, -1}, {1.0f, 0, -1},
    };
    for (const Row& row : table)
        EXPECT_EQ(overlayFrameIndex(row.value, row.frames), row.index) << row.value << " of " << row.frames;
}

class OverlayTest : public DemoGlTest {
protected:
    void SetUp() override
    {
        DemoGlTest::SetUp();
        if (IsSkipped())
            return;
        target.create("Overlay target", 1.0f, {{COLOR8, 0, kSize, kSize}});
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kSize, kSize);
    }
    void TearDown() override
    {
        if (glTestWindow())
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        DemoGlTest::TearDown();
    }

    // Clears the target to a colour, draws the overlay at row, reads the centre pixel.
    std::array<int, 4> drawAt(Overlay& overlay, double row, Rgb clear)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glClearColor(static_cast<float>(clear[0]) / 255.0f, static_cast<float>(clear[1]) / 255.0f,
                     static_cast<float>(clear[2]) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        demo.engine.row = row;
        overlay.draw();
        return pixelAt(kSize / 2, kSize / 2);
    }

    static constexpr int kSize = 32;
    FrameBuffer target;
};

TEST_F(OverlayTest, FrameNumberTrackPicksTheFrameAndOutOfRangeNumbersClamp)
{
    const Rgb colours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i)
        writeSolidJpeg("textures/overlays/seq" + std::to_string(i) + ".jpg", 16, 16, colours[i]);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Row r holds the value of key r.
    const std::vector<float> values = {0.0f, 1.9f, -0.5f, 2.0f, 3.0f, -4.0f, nan};
    const std::vector<int> frames = {0, 1, 0, 2, 2, 0, 0};
    std::vector<TrackKey> keys;
    for (size_t r = 0; r < values.size(); ++r)
        keys.push_back({static_cast<int>(r), values[r], 0});
    writeTrack("seqoNo", keys);
    writeTrack("seqA", {{0, 1.0f, 0}});

    Overlay overlay;
    overlay.init("seq", "overlays/seq", 3, true);
    ASSERT_EQ(overlay.frames.size(), 3u);
    for (size_t r = 0; r < values.size(); ++r) {
        const std::array<int, 4> p = drawAt(overlay, static_cast<double>(r) + 0.5, {0, 0, 0});
        const Rgb& want = colours[frames[r]];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], want[c], 3) << "oNo " << values[r] << " channel " << c;
    }
}

TEST_F(OverlayTest, PremultipliedFrameCompositesOverTheTargetScaledByTransparency)
{
    // Colour (200, 100, 50) under a mask of 128: stored as (100, 50, 25, 128).
    writeSolidJpeg("textures/overlays/glass0.jpg", 16, 16, {200, 100, 50});
    writeRowMask("textures/overlays/glass0_alpha.png", 16, 16, [](int) { return 128; });
    writeTrack("glassA", {{0, 1.0f, 0}, {1, 0.5f, 0}, {2, 0.0f, 0}});
    Overlay overlay;
    overlay.init("glass", "overlays/glass", 1, true);

    const Rgb under = {40, 80, 160};
    const float premultiplied[3] = {100.0f, 50.0f, 25.0f};
    for (const auto& [row, fade] : {std::pair{0.5, 1.0f}, {1.5, 0.5f}, {2.5, 0.0f}}) {
        const std::array<int, 4> p = drawAt(overlay, row, under);
        const float alpha = 128.0f / 255.0f * fade;
        for (int c = 0; c < 3; ++c) {
            const float want = premultiplied[c] * fade + static_cast<float>(under[c]) * (1.0f - alpha);
            EXPECT_NEAR(p[c], want, 3.0f) << "transparency " << fade << " channel " << c;
        }
    }
}

TEST_F(OverlayTest, PlainOverlayIgnoresItsColourTracksAndAFullOneFollowsThem)
{
    writeSolidJpeg("textures/overlays/tint0.jpg", 16, 16, {200, 200, 200});
    for (const char* name : {"plain", "full"}) {
        const std::string n = name;
        writeTrack(n + "oNo", {{0, 0.0f, 0}});
        writeTrack(n + "A", {{0, 1.0f, 0}});
        writeTrack(n + "ccR", {{0, 0.5f, 0}});
        writeTrack(n + "ccG", {{0, 1.0f, 0}});
        writeTrack(n + "ccB", {{0, 0.0f, 0}});
        writeTrack(n + "dX", {{0, 1.0f, 0}});
        writeTrack(n + "dY", {{0, 1.0f, 0}});
    }
    Overlay plain;
    plain.init("plain", "overlays/tint", 1, true);
    EXPECT_EQ(plain.ccR, nullptr);
    EXPECT_EQ(plain.dY, nullptr);
    std::array<int, 4> p = drawAt(plain, 0.5, {0, 0, 0});
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], 200, 3);
    EXPECT_NEAR(p[2], 200, 3);

    Overlay full;
    full.init("full", "overlays/tint", 1, false);
    EXPECT_NE(full.dY, nullptr);
    p = drawAt(full, 0.5, {0, 0, 0});
    EXPECT_NEAR(p[0], 100, 3);
    EXPECT_NEAR(p[1], 200, 3);
    EXPECT_NEAR(p[2], 0, 3);

    // A full overlay without its track files: colour correction 0 and divisors 0 (treated as no
    // zoom by the shader), transparency 0: the target shows through untouched.
    Overlay bare;
    bare.init("bare", "overlays/tint", 1, false);
    p = drawAt(bare, 0.5, {10, 20, 30});
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 30);
}

TEST_F(OverlayTest, DrawLeavesAFixedStateAndLaterInitsKeepTheSharedProgram)
{
    writeSolidJpeg("textures/overlays/state0.jpg", 16, 16, {90, 90, 90});
    Overlay first;
    first.init("state", "overlays/state", 1, true);
    const GLuint program = overlayShader.program;
    ASSERT_NE(program, kNoProgram);
    EXPECT_EQ(overlayShader.name, "overlay");

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    drawAt(first, 0.0, {0, 0, 0});
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(demo.engine.currentShader, &overlayShader);
    EXPECT_EQ(demo.engine.currentFrameBuffer, nullptr);

    // A program put in place by a rebuild survives every later init.
    overlayShader.program = program + 1000;
    Overlay second;
    second.init("state", "overlays/state", 1, true);
    EXPECT_EQ(overlayShader.program, program + 1000);
    overlayShader.program = program;

    // No frames: nothing is drawn and no state is touched.
    Overlay empty;
    empty.init("empty", "overlays/none", 0, true);
    EXPECT_TRUE(empty.frames.empty());
    glEnable(GL_BLEND);
    const std::array<int, 4> p = drawAt(empty, 0.0, {7, 8, 9});
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[2], 9);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// A 64 x 64 JPEG of 4 x 4 cells of 16 pixels; the cell in column c and row r (counted from the
// image's top) has red 30 + 70c and green 30 + 70r.
void writeGridJpeg(const fs::path& path)
{
    std::vector<unsigned char> rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &rgb[static_cast<size_t>((y * 64 + x) * 3)];
            p[0] = static_cast<unsigned char>(30 + 70 * (x / 16));
            p[1] = static_cast<unsigned char>(30 + 70 * (y / 16));
            p[2] = 128;
        }
    const std::string jpeg = testsupport::encodeJpeg(rgb.data(), 64, 64, 100);
    ASSERT_FALSE(jpeg.empty());
    writeFile(path, jpeg);
}

}  // namespace

TEST_F(OverlayTest, FrameShowsUprightWhereItsShiftAndZoomTracksPutIt)
{
    writeGridJpeg("textures/overlays/grid0.jpg");
    struct Case {
        const char* what;
        float mX, mY, dX, dY;
        // The cell (column, row from the top) seen near each corner of the target, or {-1, -1} where
        // the image has moved off: top left, top right, bottom left, bottom right.
        std::array<std::array<int, 2>, 4> cells;
    };
    const Case cases[] = {
        {"as it is", 0.0f, 0.0f, 1.0f, 1.0f, {{{0, 0}, {3, 0}, {0, 3}, {3, 3}}}},
        {"zoomed twice in x", 0.0f, 0.0f, 2.0f, 1.0f, {{{1, 0}, {2, 0}, {1, 3}, {2, 3}}}},
        {"zoomed twice in y", 0.0f, 0.0f, 1.0f, 2.0f, {{{0, 1}, {3, 1}, {0, 2}, {3, 2}}}},
        {"view moved right by a quarter", 0.25f, 0.0f, 1.0f, 1.0f, {{{1, 0}, {-1, -1}, {1, 3}, {-1, -1}}}},
        {"view moved up by a quarter", 0.0f, 0.25f, 1.0f, 1.0f, {{{-1, -1}, {-1, -1}, {0, 2}, {3, 2}}}},
    };
    // Row r holds case r.
    std::vector<TrackKey> mX, mY, dX, dY;
    for (int r = 0; r < static_cast<int>(std::size(cases)); ++r) {
        mX.push_back({r, cases[r].mX, 0});
        mY.push_back({r, cases[r].mY, 0});
        dX.push_back({r, cases[r].dX, 0});
        dY.push_back({r, cases[r].dY, 0});
    }
    writeTrack("gridA", {{0, 1.0f, 0}});
    for (const char* channel : {"gridccR", "gridccG", "gridccB"})
        writeTrack(channel, {{0, 1.0f, 0}});
    writeTrack("gridmX", mX);
    writeTrack("gridmY", mY);
    writeTrack("griddX", dX);
    writeTrack("griddY", dY);
    Overlay grid;
    grid.init("grid", "overlays/grid", 1, false);

    // Pixel centres an eighth of the target in from each corner (window rows count from the bottom).
    const int near = 4, far = kSize - 5;
    const std::array<std::array<int, 2>, 4> corners = {{{near, far}, {far, far}, {near, near}, {far, near}}};
    const Rgb clear = {0, 0, 255};
    for (int r = 0; r < static_cast<int>(std::size(cases)); ++r) {
        const Case& c = cases[r];
        drawAt(grid, r + 0.5, clear);
        for (size_t k = 0; k < 4; ++k) {
            const std::array<int, 4> p = pixelAt(corners[k][0], corners[k][1]);
            const std::array<int, 2> cell = c.cells[k];
            SCOPED_TRACE(std::string(c.what) + ", corner " + std::to_string(k));
            if (cell[0] < 0) {
                EXPECT_EQ(p[0], clear[0]);
                EXPECT_EQ(p[1], clear[1]);
                EXPECT_EQ(p[2], clear[2]);
                continue;
            }
            EXPECT_NEAR(p[0], 30 + 70 * cell[0], 8) << "column";
            EXPECT_NEAR(p[1], 30 + 70 * cell[1], 8) << "row";
            EXPECT_NEAR(p[2], 128, 8);
        }
    }
}
