/*
 * Checks FrameBuffer::create against a live GL context: sizes scaled by the divisor, the internal
 * format each kind gets, completeness, the binding left afterwards, attachment order and colour
 * index, the info log lines and the fatal ends.
 */
#include "render/FrameBuffer.h"

#include "RenderGlFixture.h"

using rendertest::RenderGlTest;
using rendertest::textureLevelParameter;

using FrameBufferTest = RenderGlTest;

TEST_F(FrameBufferTest, SizesFollowTheDivisor)
{
    // The wanted sizes are each dimension over the divisor with the fraction dropped: 1280 / 0.7 =
    // 1828.57 gives 1828, 720 / 0.7 = 1028.57 gives 1028, and 1279 / 2 = 639.5 gives 639. A
    // divisor under 1 enlarges.
    const struct {
        int width, height;
        float divisor;
        int wantWidth, wantHeight;
    } cases[] = {
        {1280, 720, 0.7f, 1828, 1028},
        {1280, 720, 2.0f, 640, 360},
        {1280, 720, 1.0f, 1280, 720},
        {1279, 719, 2.0f, 639, 359},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " / " + std::to_string(c.divisor));
        FrameBuffer fbo;
        fbo.create("Main HDR FBO", c.divisor,
                   {{COLOR16, 0, c.width, c.height}, {DEPTH, 0, c.width, c.height}});
        ASSERT_EQ(fbo.attachments.size(), 2u);
        for (const FboAttachment& a : fbo.attachments) {
            EXPECT_EQ(a.width, c.wantWidth);
            EXPECT_EQ(a.height, c.wantHeight);
            // GL's own storage is queried too, so the stored fields cannot drift from what was
            // allocated.
            EXPECT_EQ(textureLevelParameter(a.texture, GL_TEXTURE_WIDTH), c.wantWidth);
            EXPECT_EQ(textureLevelParameter(a.texture, GL_TEXTURE_HEIGHT), c.wantHeight);
        }
        EXPECT_EQ(textureLevelParameter(fbo.attachments[0].texture, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
        EXPECT_EQ(textureLevelParameter(fbo.attachments[1].texture, GL_TEXTURE_INTERNAL_FORMAT), GL_DEPTH24_STENCIL8);
        // Starts at -1 so a query that writes nothing fails; create must leave framebuffer 0
        // bound.
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        // Bound only to check completeness, then unbound so the next case again starts from
        // framebuffer 0.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.fbo);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

TEST_F(FrameBufferTest, AttachmentsInDescriptorOrderWithTheirLogLines)
{
    FrameBuffer fbo;
    // The depth descriptor asks for colour point 5, yet its colourIndex is expected to be -1.
    fbo.create("Z Pass FBO", 1.0f, {{DEPTH, 5, 64, 32}, {COLOR8, 0, 64, 32}});
    EXPECT_EQ(fbo.name, "Z Pass FBO");
    ASSERT_EQ(fbo.attachments.size(), 2u);
    EXPECT_EQ(fbo.attachments[0].kind, DEPTH);
    EXPECT_EQ(fbo.attachments[0].colourIndex, -1);
    EXPECT_EQ(fbo.attachments[1].kind, COLOR8);
    EXPECT_EQ(fbo.attachments[1].colourIndex, 0);
    EXPECT_EQ(textureLevelParameter(fbo.attachments[1].texture, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);  // as asked, unsized

    // Emptied so only the glow buffer's lines are compared.
    restartLog();
    FrameBuffer glow;
    glow.create("Glow Left FBO", 2.0f, {{COLOR16, 0, 64, 32}});
    std::string wanted = "Trying to create FBO Glow Left FBO\n";
    if (glewIsSupported("glGenFramebuffers"))
        wanted += "glGenFramebuffers supported\n";
    wanted += "Got FBO handle: " + std::to_string(glow.fbo) + "\n";
    if (glewIsSupported("glBindFramebuffer"))
        wanted += "glBindFramebuffer supported\n";
    wanted += "Created FBO \"Glow Left FBO\" with attachments:\n COLOR16 \n\n";
    EXPECT_EQ(logText(), wanted);
}

TEST_F(FrameBufferTest, UnsupportedKindAndFailedAttachEndTheProcess)
{
    // The first descriptor is valid, so the refusal comes on the second; the whole report must
    // match.
    EXPECT_FATAL(FrameBuffer().create("Odd FBO", 1.0f, {{COLOR8, 0, 8, 8}, {2, 0, 8, 8}}), "Unsupported FBO attachment");
    // A colour point beyond the driver's range makes GL refuse the attach.
    EXPECT_FATAL(FrameBuffer().create("Far FBO", 1.0f, {{COLOR8, 1000, 8, 8}}), "Unable to attach color in FBO Far FBO");
}
