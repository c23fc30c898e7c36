#include "core/MusicClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MusicClock, TimeDeltaAndAccumulatedTimeFollowThePosition)
{
    EngineState state{};
    advanceClock(state, 0.25);
    EXPECT_EQ(state.time, 0.25f);
    EXPECT_EQ(state.deltaTime, 0.25f) << "the first frame's delta is its time";
    EXPECT_EQ(state.accumulatedTime, 0.25f);

    advanceClock(state, 0.25);
    EXPECT_EQ(state.deltaTime, 0.0f) << "the same position twice";
    EXPECT_EQ(state.accumulatedTime, 0.25f);

    state.accumulatedTime = 0.0f;  // a part consumed it
    advanceClock(state, 1.0 / 3.0);
    EXPECT_EQ(state.time, static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(state.deltaTime, static_cast<float>(1.0 / 3.0) - 0.25f);
    EXPECT_EQ(state.previousTime, state.time);
    EXPECT_EQ(state.accumulatedTime, state.deltaTime);
}

TEST(MusicClock, RowsAreSixtyFourThirdsPerSecondInDoublePrecision)
{
    EXPECT_EQ(kRowsPerSecond, 21.333333333333332);
    EXPECT_EQ(rowAt(0.0), 0.0);
    EXPECT_EQ(rowAt(3.0), 3.0 * 21.333333333333332);
    EXPECT_EQ(rowAt(96.0), 2048.0);
    // Not rounded to float: a position between two float values keeps its own row.
    double position = 100.0 + 1e-9;
    EXPECT_EQ(rowAt(position), position * 21.333333333333332);
    EXPECT_NE(rowAt(position), static_cast<double>(static_cast<float>(position)) * 21.333333333333332);
}

TEST(MusicClock, AStoppedSourceIsTheTunesEndOrALostOutput)
{
    using S = MusicSourceState;
    struct Case {
        bool stopped;
        bool connected;
        double lastPosition;  // moved on to now
        S expected;
    };
    // A tune of 180 s.
    const Case cases[] = {
        {false, true, 60.0, S::Playing},
        {false, false, 60.0, S::Playing},      // stops at the next reading
        {true, true, 180.0, S::Ended},
        {true, true, 179.9, S::Ended},         // the last reading lags the output a little
        {true, true, 183.0, S::Ended},         // a long frame since the last reading
        {true, false, 60.0, S::OutputLost},    // the device says it is gone
        {true, false, 180.0, S::OutputLost},
        {true, true, 60.0, S::OutputLost},     // a device that cannot tell: stopped long before the end
        {true, true, 179.5, S::OutputLost},
        {true, true, 0.0, S::OutputLost},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeMusicSource(c.stopped, c.connected, c.lastPosition, 180.0), c.expected)
            << c.stopped << " " << c.connected << " " << c.lastPosition;
}

TEST(MusicClock, PartValueChoosesTheRendererInTheTestedOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float part;
        int renderer;
        bool endShow;
    };
    const Case cases[] = {
        {0.0f, 0, false},  {-1.0f, 0, false}, {1.0f, 1, false}, {1.5f, 0, false}, {1.0001f, 0, false},
        {2.0f, 2, false},  {3.0f, 3, false},  {4.0f, 4, false}, {4.5f, 0, false}, {5.0f, 5, false},
        {5.99f, 0, false}, {6.0f, 6, false},  {6.5f, 6, false}, {7.0f, 6, true},  {100.0f, 6, true},
        {nan, 0, false},   {std::numeric_limits<float>::infinity(), 6, true},
    };
    for (const Case& c : cases) {
        PartChoice choice = choosePart(c.part);
        EXPECT_EQ(choice.renderer, c.renderer) << c.part;
        EXPECT_EQ(choice.endShow, c.endShow) << c.part;
    }
}
