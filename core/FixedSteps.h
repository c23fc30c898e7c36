#pragma once
// Fixed simulation steps taken from the accumulated frame time under a wall-clock budget. A frame
// takes the steps that are due while its steps have used less than the budget, and always at least
// one when one is due. When the budget runs out with whole steps still due, those are dropped and
// the fraction of a step is kept: a machine that cannot keep up slows the simulation down instead
// of making each frame longer than the last, and the simulation never falls behind the picture.
// A machine whose steps fit in the budget takes every step, exactly as an unbudgeted loop would.

#include <cmath>

// Show time per step, the budget and the clock the budget is measured with.
struct StepBudget {
    float step;             // seconds of show time one step simulates
    double budgetSeconds;   // wall time the steps of one frame may use
    double (*now)();        // wall clock in seconds; steadySeconds in the program, a fake in tests
};

// What one frame's steps did.
struct StepsTaken {
    int steps;      // steps run
    float dropped;  // show time dropped after the budget ran out, seconds (whole steps)
};

// The steps of the show's fixed-step parts may use half of a 30 fps frame.
constexpr double kStepBudgetSeconds = 1.0 / 60.0;

// The monotonic clock, seconds.
double steadySeconds();

// While `accumulated` holds a whole step: runs step() (which may read `accumulated`, the moment of
// the step inside the frame), then takes the step off in float, as `accumulated - step`. Stops when
// less than a step is left, or after a step that ended with the budget used; then drops the whole
// steps still due and keeps the remainder.
template <typename Step>
StepsTaken takeFixedSteps(float& accumulated, const StepBudget& budget, Step&& step)
{
    StepsTaken taken{0, 0.0f};
    if (!(accumulated >= budget.step))
        return taken;
    const double start = budget.now();
    do {
        step();
        accumulated = accumulated - budget.step;
        ++taken.steps;
    } while (accumulated >= budget.step && budget.now() - start < budget.budgetSeconds);
    if (accumulated >= budget.step) {
        const float kept = std::fmod(accumulated, budget.step);
        taken.dropped = accumulated - kept;
        accumulated = kept;
    }
    return taken;
}
