// Part five on a real context: the picture drawn into "Main HDR FBO", tone-mapped to the screen
// with this frame's exposure, and the mask laid over it.

#include "DemoTestSupport.h"

using namespace demotest;

class PartFiveTest : public DemoGlTest {};

TEST_F(PartFiveTest, PictureIsToneMappedToTheScreenUnderTheMask)
{
    // A flat picture colour, fully shown, tinted by its colour correction.
    writeSolidJpeg("textures/overlays/partFive0.jpg", 64, 32, {160, 96, 48});
    writeTrack("pictureA", {{0, 1.0f, 0}});
    writeTrack("pictureccR", {{0, 1.0f, 0}});
    writeTrack("pictureccG", {{0, 0.5f, 0}});
    writeTrack("pictureccB", {{0, 1.0f, 0}});
    writeTrack("picturedX", {{0, 1.0f, 0}});
    writeTrack("picturedY", {{0, 1.0f, 0}});
    writeTrack("foregroundA", {{0, 1.0f, 0}});
    initShared();
    demo.initPartFive();
    EXPECT_EQ(demo.pictureOverlay.name, "picture");
    EXPECT_FALSE(demo.pictureOverlay.plain);
    ASSERT_EQ(demo.pictureOverlay.frames.size(), 1u);

    const float exposure = 1.0f;
    demo.toneMappingParams.members[4].value[0] = exposure;
    demo.toneMappingParams.upload();
    demo.engine.row = 3.0;
    glViewport(0, 0, 1280, 720);
    demo.renderPartFive();
    EXPECT_EQ(demo.engine.currentFrameBuffer, &demo.mainHdrFbo);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // The HDR target holds the tinted picture as it is.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, demo.mainHdrFbo.fbo);
    float hdr[4] = {};
    glReadPixels(640, 360, 1, 1, GL_RGBA, GL_FLOAT, hdr);
    EXPECT_NEAR(hdr[0], 160.0f / 255.0f, 0.02f);
    EXPECT_NEAR(hdr[1], 48.0f / 255.0f, 0.02f);
    EXPECT_NEAR(hdr[2], 48.0f / 255.0f, 0.02f);

    // The screen: tone-mapped in the middle, the mask's black bars at the top and bottom.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    const std::array<int, 4> middle = pixelAt(640, 360);
    const float wanted[3] = {toneMapped(hdr[0], exposure), toneMapped(hdr[1], exposure), toneMapped(hdr[2], exposure)};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(middle[c], wanted[c], 3.0f) << "channel " << c;
    for (int y : {10, 709}) {
        const std::array<int, 4> bar = pixelAt(640, y);
        EXPECT_LE(bar[0] + bar[1] + bar[2], 6) << "row " << y;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PartFiveTest, WithoutPictureTracksTheScreenShowsOnlyTheToneMappedBlack)
{
    writeSolidJpeg("textures/overlays/partFive0.jpg", 64, 32, {250, 250, 250});
    writeTrack("foregroundA", {{0, 1.0f, 0}});
    initShared();
    demo.initPartFive();
    demo.engine.row = 100.0;
    glViewport(0, 0, 1280, 720);
    demo.renderPartFive();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Transparency 0: the HDR target stays cleared to black.
    const std::array<int, 4> middle = pixelAt(640, 360);
    EXPECT_LE(middle[0] + middle[1] + middle[2], 3);
}

TEST_F(PartFiveTest, ClearsTheHdrTargetsDepthButLeavesTheScreensDepth)
{
    writeSolidJpeg("textures/overlays/partFive0.jpg", 64, 32, {250, 250, 250});
    initShared();
    demo.initPartFive();
    // Leave a depth value behind in both targets, as an earlier frame's passes would.
    glClearDepth(0.25);
    glBindFramebuffer(GL_FRAMEBUFFER, demo.mainHdrFbo.fbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glViewport(0, 0, 1280, 720);
    demo.renderPartFive();

    float depth = -1.0f;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, demo.mainHdrFbo.fbo);
    glReadPixels(640, 360, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(640, 360, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
