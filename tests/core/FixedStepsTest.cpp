#include "core/FixedSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A wall clock that only moves when a step runs: each step costs `stepCost` seconds.
double fakeNow = 0.0;
double fakeClock()
{
    return fakeNow;
}

struct Frame {
    float accumulated;  // before the frame's steps
    double stepCost;    // wall seconds one step takes
};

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

TEST(FixedSteps, AMachineThatKeepsUpTakesEveryStepExactlyAsTheUnbudgetedLoop)
{
    // Steps of 1/160 s and 1/60 s, from nothing due to a backlog of a quarter of a second, on a
    // machine whose steps of one frame fit in the budget.
    const struct {
        float step;
        float accumulated;
        double stepCost;
    } cases[] = {
        {0.00625f, 0.0f, 0.001},          // nothing due
        {0.00625f, 0.00624f, 0.001},      // just under a step
        {0.00625f, 0.00625f, 0.001},      // exactly one
        {0.00625f, 0.0333333f, 0.001},    // a 30 fps frame: five steps and a remainder
        {0.00625f, 0.25f, 0.0001},        // a long frame's backlog on a fast machine: forty steps
        {1.0f / 60.0f, 1.0f / 60.0f, 0.01},
        {1.0f / 60.0f, 0.1f, 0.002},      // six steps
        {1.0f / 60.0f, 0.25f, 0.0009},    // fifteen steps just inside the budget
    };
    for (const auto& c : cases) {
        fakeNow = 100.0;
        float budgeted = c.accumulated;
        float reference = c.accumulated;
        std::vector<float> seen;
        const StepsTaken taken = takeFixedSteps(budgeted, StepBudget{c.step, kStepBudgetSeconds, fakeClock}, [&] {
            seen.push_back(budgeted);
            fakeNow += c.stepCost;
        });
        const int expected = unbudgetedSteps(reference, c.step);
        EXPECT_EQ(taken.steps, expected) << "backlog " << c.accumulated << ", step " << c.step;
        EXPECT_EQ(taken.dropped, 0.0f) << "backlog " << c.accumulated;
        EXPECT_EQ(budgeted, reference) << "the same float remainder as the unbudgeted loop";
        // Each step sees the time still accumulated before it, oldest step first.
        float before = c.accumulated;
        for (float value : seen) {
            EXPECT_EQ(value, before);
            before = before - c.step;
        }
    }
}

TEST(FixedSteps, ASlowMachineTakesAtLeastOneStepAndDropsTheRestOfTheBacklog)
{
    const float step = 0.00625f;
    const struct {
        float accumulated;
        double stepCost;
        int steps;
    } cases[] = {
        {0.0333333f, 0.050, 1},  // one step alone overruns the budget: still taken
        {0.0333333f, 0.006, 3},  // the third step ends past the budget of 1/60 s
        {2.0f, 0.004, 5},        // a two-second stall: five steps fit, the rest goes
        {0.0062499f, 1.0, 0},    // nothing due, nothing run, nothing dropped
    };
    for (const auto& c : cases) {
        fakeNow = 0.0;
        float accumulated = c.accumulated;
        const StepsTaken taken =
            takeFixedSteps(accumulated, StepBudget{step, kStepBudgetSeconds, fakeClock}, [&] { fakeNow += c.stepCost; });
        EXPECT_EQ(taken.steps, c.steps) << "backlog " << c.accumulated << ", step cost " << c.stepCost;
        EXPECT_LT(accumulated, step) << "less than a step is carried to the next frame";
        EXPECT_GE(accumulated, 0.0f);
        // Whole steps only were dropped: the fraction of a step survives.
        const float expectedFraction = std::fmod(c.accumulated - static_cast<float>(c.steps) * step, step);
        EXPECT_NEAR(accumulated, expectedFraction, 1e-6f) << "backlog " << c.accumulated;
        EXPECT_NEAR(taken.dropped + static_cast<float>(c.steps) * step + accumulated, c.accumulated, 1e-5f);
        EXPECT_NEAR(taken.dropped, std::round(taken.dropped / step) * step, 1e-5f) << "whole steps";
    }
}

TEST(FixedSteps, ASlowMachineNeverSpiralsAndAFastOneCatchesUpAfterAStall)
{
    // Frames of a simulated show: each frame's wall time is a fixed draw time plus its steps, and the
    // next frame accumulates exactly that time, as the main loop's clock does.
    auto play = [](double drawSeconds, double stepCost, double stallSeconds, std::vector<double>& frameSeconds,
                   double& simulated, double& shown) {
        const float step = 1.0f / 60.0f;
        float accumulated = 0.0f;
        fakeNow = 0.0;
        double frame = 1.0 / 30.0;
        simulated = 0.0;
        shown = 0.0;
        for (int n = 0; n < 200; ++n) {
            if (n == 50)
                frame += stallSeconds;  // one long frame, e.g. the machine busy elsewhere
            accumulated = accumulated + static_cast<float>(frame);
            shown += frame;
            const double start = fakeNow;
            const StepsTaken taken =
                takeFixedSteps(accumulated, StepBudget{step, kStepBudgetSeconds, fakeClock}, [&] { fakeNow += stepCost; });
            simulated += taken.steps * static_cast<double>(step);
            frame = drawSeconds + (fakeNow - start);
            frameSeconds.push_back(frame);
        }
    };

    // Steps cost twice the show time they simulate: the unbudgeted loop would grow every frame.
    std::vector<double> slow;
    double simulated = 0.0;
    double shown = 0.0;
    play(0.02, 2.0 / 60.0, 0.5, slow, simulated, shown);
    for (double f : slow)
        EXPECT_LE(f, 0.02 + kStepBudgetSeconds + 2.0 / 60.0) << "at most the budget and one step more";
    EXPECT_LT(simulated, shown) << "the slow machine's simulation slows down instead";

    // Steps cost a fiftieth of their show time: the half-second stall is caught up in the next
    // frame and nothing is ever dropped.
    std::vector<double> fast;
    play(0.02, 0.02 / 60.0, 0.5, fast, simulated, shown);
    EXPECT_NEAR(simulated, shown, 1.0 / 60.0) << "every whole step taken";
    EXPECT_NEAR(fast[50], 0.02 + 0.02 * (0.5 + 1.0 / 30.0), 0.001) << "the stall's whole backlog in one frame";
}
