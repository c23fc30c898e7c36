#include "core/FixedSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kPartTwoStep = 0.00625f;  // 1/160 s
constexpr float kPartFourStep = 1.0f / 60.0f;
constexpr int kAll = -1;  // every due step, as the unbudgeted loop takes them

// A wall clock that only moves when a step runs, and the part of it spent waiting for GL.
double fakeNow = 0.0;
double fakeWaited = 0.0;
double fakeClock()
{
    return fakeNow;
}
double fakeWait()
{
    return fakeWaited;
}

// One step on the fake clock. The first step of a frame also waits `firstWait` for GL to finish
// the previous frame (its drawing and, with V-Sync on a GPU, its swap), as a real step's first
// hand-over to OpenCL does; every step waits `eachWait` for GL work of the steps' own (uploads of
// buffers handed back through copies, idle finishes).
void fakeStep(bool& first, double firstWait, double stepCost, double eachWait = 0.0)
{
    if (first) {
        fakeNow += firstWait;
        fakeWaited += firstWait;
        first = false;
    }
    fakeNow += eachWait;
    fakeWaited += eachWait;
    fakeNow += stepCost;
}

StepBudget fakeBudget(float step)
{
    return StepBudget{step, kStepBudgetSeconds, fakeClock, fakeWait};
}

// The unbudgeted loop every fixed-step part used: the reference for a machine that keeps up.
int unbudgetedSteps(float& accumulated, float step)
{
    int steps = 0;
    while (accumulated >= step) {
        accumulated = accumulated - step;
        ++steps;
    }
    return steps;
}

}  // namespace

TEST(FixedSteps, EveryDueStepWhileStepsRunUnderHalfOfRealTimeElseACutAtTheFloorBudget)
{
    constexpr double kVSync = 0.0117;  // the first step's wait for GL at 60 Hz: 12 ms with 0.3 ms of stepping
    const struct {
        float step;
        float accumulated;  // before the frame
        double stepCost;    // wall seconds one step takes
        double firstWait;   // wall seconds the first step waits for GL on top of its cost
        int steps;          // expected, or kAll
        const char* what;
        double eachWait = 0.0;  // wall seconds every step also waits for GL, the steps' own
    } cases[] = {
        {kPartTwoStep, 0.0f, 0.001, 0.0, kAll, "nothing due"},
        {kPartTwoStep, 0.00624f, 0.001, 0.0, kAll, "just under a step"},
        {kPartTwoStep, 0.00625f, 0.05, 0.0, kAll, "exactly one, taken however long it takes"},
        {kPartTwoStep, 0.0333333f, 0.001, 0.0, kAll, "a 30 fps frame: five steps and a remainder"},
        {kPartTwoStep, 1.0f, 0.0003, 0.0, kAll, "a one-second stall, 0.3 ms steps: all 160 in one frame"},
        {kPartTwoStep, 1.0f, 0.003, 0.0, kAll, "a one-second stall, 3 ms steps (48 % of real time): all 160"},
        {kPartTwoStep, 24.0f, 1e-7, 0.0, kAll, "part two's first frame after part one: 3840 steps that move nothing"},
        {kPartTwoStep, 1.0f, 0.004, 0.0, 4, "4 ms steps: cut at 1/60 s (a fifth would end at 20 ms)"},
        {kPartTwoStep, 1.0f, 0.0032, 0.0, 5, "just over half of real time: the cut still comes at 1/60 s"},
        {kPartTwoStep, 1.0f, 0.010, 0.0, 1, "10 ms steps: one a frame (a second would end at 20 ms)"},
        {kPartTwoStep, 1.0f, 0.020, 0.0, 1, "20 ms steps: one a frame"},
        {kPartTwoStep, 0.0333333f, 0.006, 0.0, 2, "a third 6 ms step would end past 1/60 s"},
        {kPartTwoStep, 2.0f, 0.004, 0.0, 4, "a two-second stall on the 4 ms machine: the same four"},
        {kPartTwoStep, 1.0f / 60.0f, 0.0003, kVSync, kAll,
         "V-Sync on a GPU: a first step of 12 ms, then 0.3 ms steps: both steps of a 60 Hz frame"},
        {kPartTwoStep, 1.0f, 0.0003, kVSync, kAll, "the same machine after a one-second stall: all 160"},
        {kPartTwoStep, 1.0f, 0.004, kVSync, 4, "4 ms steps behind the wait: still the four that fit"},
        {kPartTwoStep, 1.0f, 0.010, kVSync, 1, "10 ms steps behind the wait: still one a frame"},
        {kPartTwoStep, 1.0f, 0.001, 0.0, 3,
         "1 ms steps that each also wait 6 ms: the waits after the first step count, cut at 3", 0.006},
        {kPartTwoStep, 1.0f, 0.0003, kVSync, kAll,
         "V-Sync on a GPU, 0.3 ms steps that each also wait 0.2 ms: only the first step's waits left out, all 160",
         0.0002},
        {kPartFourStep, 1.0f / 60.0f, 0.01, 0.0, kAll, "one step of part four"},
        {kPartFourStep, 0.1f, 0.002, 0.0, kAll, "six steps"},
        {kPartFourStep, 1.0f, 0.008, 0.0, kAll, "a one-second stall of part four, 8 ms steps (48 %): all 60"},
        {kPartFourStep, 1.0f, 0.009, 0.0, 1, "part four, 9 ms steps (54 %): cut at 1/60 s, one a frame"},
        {kPartFourStep, 1.0f, 0.030, 0.0, 1, "part four, 30 ms steps: one a frame"},
        {kPartFourStep, 0.04f, 0.002, 0.0157, kAll, "part four on a GPU behind a 15.7 ms wait: both of two due"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeNow = 100.0;
        fakeWaited = 3.0;
        float accumulated = c.accumulated;
        float reference = c.accumulated;
        const int due = unbudgetedSteps(reference, c.step);
        std::vector<float> seen;
        bool first = true;
        const StepsTaken taken = takeFixedSteps(accumulated, fakeBudget(c.step), [&] {
            seen.push_back(accumulated);
            fakeStep(first, c.firstWait, c.stepCost, c.eachWait);
        });
        // Each step sees the time still accumulated before it, oldest step first.
        float before = c.accumulated;
        for (float value : seen) {
            EXPECT_EQ(value, before);
            before = before - c.step;
        }
        if (c.steps == kAll) {
            EXPECT_EQ(taken.steps, due);
            EXPECT_EQ(taken.dropped, 0.0f);
            EXPECT_EQ(accumulated, reference) << "the same float remainder as the unbudgeted loop";
            continue;
        }
        EXPECT_EQ(taken.steps, c.steps);
        EXPECT_LT(c.steps, due) << "the case must cut";
        // The whole steps still due are dropped; the fraction of a step is kept for the next frame.
        EXPECT_LT(accumulated, c.step);
        EXPECT_GE(accumulated, 0.0f);
        // The fraction of what is left after the steps taken, each taken off in float as the steps do.
        float left = c.accumulated;
        for (int n = 0; n < c.steps; ++n)
            left = left - c.step;
        EXPECT_EQ(accumulated, std::fmod(left, c.step));
        EXPECT_NEAR(taken.dropped + static_cast<float>(c.steps) * c.step + accumulated, c.accumulated, 1e-5f);
        EXPECT_NEAR(taken.dropped, std::round(taken.dropped / c.step) * c.step, 1e-5f) << "whole steps";
    }
}

TEST(FixedSteps, FramesNeverGrowAndAMachineThatKeepsUpCatchesUpAStallInOneFrame)
{
    // Frames of a played show: each frame's wall time is a fixed draw time plus its steps (the
    // first of which may wait for GL), and the next frame accumulates exactly that time, as the
    // main loop's clock does. Frame 100 stalls.
    const double draw = 0.1;
    const double stall = 1.0;
    const struct {
        float step;
        double stepCost;
        double firstWait;
        int stepsPerFrame;  // once settled, or kAll
        double eachWait = 0.0;  // wall seconds every step also waits for GL, the steps' own
    } cases[] = {
        {kPartTwoStep, 0.0003, 0.0, kAll},   {kPartTwoStep, 0.003, 0.0, kAll},    {kPartTwoStep, 0.004, 0.0, 4},
        {kPartTwoStep, 0.010, 0.0, 1},       {kPartTwoStep, 0.020, 0.0, 1},       {kPartFourStep, 0.008, 0.0, kAll},
        {kPartFourStep, 0.009, 0.0, 1},      {kPartTwoStep, 0.0003, 0.0117, kAll}, {kPartTwoStep, 0.004, 0.0117, 4},
        {kPartFourStep, 0.008, 0.0157, kAll}, {kPartTwoStep, 0.001, 0.0, 3, 0.006},
        {kPartTwoStep, 0.0003, 0.0117, kAll, 0.0002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "steps of " << c.step << " s costing " << c.stepCost << " s after a wait of "
                                        << c.firstWait << " s, each also waiting " << c.eachWait << " s");
        float accumulated = 0.0f;
        fakeNow = 0.0;
        fakeWaited = 0.0;
        double frame = 1.0 / 30.0;
        double shown = 0.0;
        double simulated = 0.0;
        std::vector<double> frames;
        std::vector<int> steps;
        for (int n = 0; n < 300; ++n) {
            if (n == 100)
                frame += stall;
            accumulated = accumulated + static_cast<float>(frame);
            shown += frame;
            const double start = fakeNow;
            float copy = accumulated;
            const int due = unbudgetedSteps(copy, c.step);
            bool first = true;
            const StepsTaken taken = takeFixedSteps(accumulated, fakeBudget(c.step),
                                                    [&] { fakeStep(first, c.firstWait, c.stepCost, c.eachWait); });
            simulated += taken.steps * static_cast<double>(c.step);
            if (n == 100 && c.stepsPerFrame == kAll) {
                EXPECT_EQ(taken.steps, due) << "the stall's whole backlog in the frame after it";
            }
            frame = draw + (fakeNow - start);
            frames.push_back(frame);
            steps.push_back(taken.steps);
        }
        // No growth: the show settles back to the frame length it had before the stall.
        EXPECT_NEAR(frames[299], frames[99], c.stepCost + c.eachWait + 1e-9);
        if (c.stepsPerFrame == kAll) {
            EXPECT_NEAR(simulated + accumulated, shown, 1e-3) << "every step taken, nothing dropped";
            continue;
        }
        EXPECT_LT(simulated, 0.9 * shown) << "a machine that cannot keep up runs the simulation slower";
        for (int n = 0; n < 300; ++n) {
            EXPECT_LE(frames[static_cast<size_t>(n)],
                      draw + c.firstWait + c.eachWait + std::max(kStepBudgetSeconds, c.stepCost + c.eachWait) + 1e-9)
                << "frame " << n;
            if (n > 0) {
                EXPECT_EQ(steps[static_cast<size_t>(n)], c.stepsPerFrame) << "frame " << n;
            }
        }
    }
}

TEST(FixedSteps, APartSaysOnceInTheLogThatItsStepsWereDropped)
{
    DroppedStepsNote two{"two"};
    DroppedStepsNote four{"four"};
    testing::internal::CaptureStdout();
    noteDroppedSteps(two, StepsTaken{5, 0.0f});      // all taken: nothing to say
    noteDroppedSteps(two, StepsTaken{5, 0.5f});      // the first drop
    noteDroppedSteps(two, StepsTaken{5, 0.75f});     // already said
    noteDroppedSteps(four, StepsTaken{1, 0.25f});    // another part says it for itself
    noteDroppedSteps(four, StepsTaken{1, 0.25f});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Part two: particle steps could not keep up, dropped 0.5 s of show time (said only the first time)\n"
              "Part four: particle steps could not keep up, dropped 0.25 s of show time (said only the first time)\n");
    EXPECT_TRUE(two.said);
    EXPECT_TRUE(four.said);
}
