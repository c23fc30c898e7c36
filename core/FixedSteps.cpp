/*
 * Supplies the monotonic clock that step budgets are measured with, and the one-time info-log line
 * for a part that dropped steps.
 */
#include "core/FixedSteps.h"

#include "core/Log.h"

#include <chrono>

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void noteDroppedSteps(DroppedStepsNote& note, const StepsTaken& taken)
{
    // A NaN drop counts as none.
    if (note.said || !(taken.dropped > 0.0f))
        return;
    note.said = true;
    infoLog << "Part " << note.part << ": particle steps could not keep up, dropped " << taken.dropped
            << " s of show time (said only the first time)" << std::endl;
}
