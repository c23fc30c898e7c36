#pragma once
// Fixed simulation steps taken from the accumulated frame time, with a guard against a runaway.
// A frame takes the steps that are due as long as, with the next step run, the wall time its steps
// have used would stay within the larger of a floor budget and half of the show time those steps
// simulate (the next step is taken to cost what the last one did), and always at least one when
// one is due. What the frame's first step spends waiting for GL to finish before OpenCL takes its
// buffers is left out: that wait holds the previous frame's drawing and, with V-Sync on a GPU, its
// swap, which is no cost of the steps. The waits of later steps are counted: they are for GL work
// since that first wait, the steps' own (a hand-over through copies uploads a released buffer into
// GL, which the next hand-over waits for; an idle finish costs time too). A machine whose steps run
// at under half of real time therefore takes every step, however long the backlog (a stall of a
// second is caught up in the next frame). Where steps cost more, waits included, the cut comes
// within the floor budget: the whole steps still due are dropped and the fraction of a step is
// kept, so each frame stays bounded instead of being longer than the last, and the simulation runs
// slower than the show rather than falling ever further behind it.

#include <algorithm>
#include <cmath>

// Show time per step, the floor budget and the clock the budget is measured with.
struct StepBudget {
    float step;             // seconds of show time one step simulates
    double budgetSeconds;   // wall time the steps of one frame may always use
    double (*now)();        // wall clock in seconds; steadySeconds in the program, a fake in tests
    double (*waited)();     // wall seconds spent so far waiting for GL (every wait); glWaitSeconds in the program
};

// What one frame's steps did.
struct StepsTaken {
    int steps;      // steps run
    float dropped;  // show time dropped after the budget ran out, seconds (whole steps)
};

// The floor budget of the show's fixed-step parts: half of a 30 fps frame.
constexpr double kStepBudgetSeconds = 1.0 / 60.0;

// Above the floor, the steps of a frame may use this share of the show time they simulate.
constexpr double kStepShareOfShowTime = 0.5;

// The monotonic clock, seconds.
double steadySeconds();

// While `accumulated` holds a whole step: runs step() (which may read `accumulated`, the moment of
// the step inside the frame), then takes the step off in float, as `accumulated - step`. Stops when
// less than a step is left, or when one more step costing as much as the last would take the wall
// time of the frame's steps, less what the first step waited for GL, past max(budgetSeconds,
// kStepShareOfShowTime x the show time they would then simulate); then drops the whole steps still
// due and keeps the remainder.
template <typename Step>
StepsTaken takeFixedSteps(float& accumulated, const StepBudget& budget, Step&& step)
{
    StepsTaken taken{0, 0.0f};
    if (!(accumulated >= budget.step))
        return taken;
    const double start = budget.now();
    const double waitedBefore = budget.waited();
    double firstWait = 0.0;
    double used = 0.0;
    double last = 0.0;
    do {
        step();
        accumulated = accumulated - budget.step;
        ++taken.steps;
        if (taken.steps == 1)
            firstWait = budget.waited() - waitedBefore;
        const double now = budget.now() - start - firstWait;
        last = now - used;
        used = now;
    } while (accumulated >= budget.step &&
             used + last <= std::max(budget.budgetSeconds, kStepShareOfShowTime * (taken.steps + 1) * budget.step));
    if (accumulated >= budget.step) {
        const float kept = std::fmod(accumulated, budget.step);
        taken.dropped = accumulated - kept;
        accumulated = kept;
    }
    return taken;
}

// Whether one part has said that its steps were dropped.
struct DroppedStepsNote {
    const char* part;   // the part as the log line names it, e.g. "two"
    bool said = false;  // set by the first frame that dropped steps
};

// The first time a frame of the part dropped steps, says so in one info-log line with the show
// time that frame dropped; later drops are not logged, so a slow machine's log stays readable.
void noteDroppedSteps(DroppedStepsNote& note, const StepsTaken& taken);
