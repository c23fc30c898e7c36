// The main loop's frame on a real context: the clock from the first reading of the music position,
// the row from the second, this frame's "Exposure" in the uploaded tone-mapping block, and the part
// the "Part" track picks.

#include "DemoTestSupport.h"

using namespace demotest;

class RunTest : public DemoGlTest {};

TEST_F(RunTest, FrameTakesTheClockFromTheFirstReadingAndTheRowAndExposureFromTheSecond)
{
    // Exposure rises by one per ten rows; a "Part" value between two parts draws nothing.
    writeTrack("Exposure", {{0, 0.0f, 1}, {64, 6.4f, 0}});
    writeTrack("Part", {{0, 4.5f, 0}});
    initShared();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 1280, 720);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    demo.engine.previousTime = 0.0f;
    demo.engine.accumulatedTime = 0.25f;

    PartChoice choice = demo.drawFrame(1.0, 1.5);
    EXPECT_EQ(choice.renderer, 0);
    EXPECT_FALSE(choice.endShow);
    EXPECT_EQ(demo.engine.time, 1.0f);
    EXPECT_EQ(demo.engine.deltaTime, 1.0f);
    EXPECT_EQ(demo.engine.accumulatedTime, 1.25f);
    EXPECT_EQ(demo.engine.row, 1.5 * kRowsPerSecond);
    // Row 32 of the second reading, not row 21.3 of the first.
    EXPECT_NEAR(demo.toneMappingParams.members[4].value[0], 3.2f, 1e-5f);
    float uploaded[5] = {};
    glBindBuffer(GL_UNIFORM_BUFFER, demo.toneMappingParams.buffer);
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof uploaded, uploaded);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    EXPECT_EQ(uploaded[4], demo.toneMappingParams.members[4].value[0]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    EXPECT_EQ(pixelAt(640, 360), (std::array<int, 4>{0, 255, 0, 255}));

    // The same position again: no time passes and nothing accumulates.
    choice = demo.drawFrame(1.0, 1.0);
    EXPECT_EQ(demo.engine.deltaTime, 0.0f);
    EXPECT_EQ(demo.engine.accumulatedTime, 1.25f);
    EXPECT_NEAR(demo.toneMappingParams.members[4].value[0], 2.1333333f, 1e-5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
