#include "core/MusicClock.h"

void advanceClock(EngineState& state, double positionSeconds)
{
    state.time = static_cast<float>(positionSeconds);
    state.deltaTime = state.time - state.previousTime;
    state.previousTime = state.time;
    state.accumulatedTime = state.accumulatedTime + state.deltaTime;
}

double rowAt(double positionSeconds)
{
    return positionSeconds * kRowsPerSecond;
}

MusicSourceState judgeMusicSource(bool stopped, bool deviceConnected, double lastPosition, double tuneLength)
{
    // Positions are read as the mixer last left them, up to a mixing period behind the output:
    // a stop within this much of the end is the end.
    constexpr double kEndSlackSeconds = 0.25;
    if (!stopped)
        return MusicSourceState::Playing;
    if (!deviceConnected || lastPosition < tuneLength - kEndSlackSeconds)
        return MusicSourceState::OutputLost;
    return MusicSourceState::Ended;
}

PartChoice choosePart(float part)
{
    PartChoice choice{0, false};
    // Separate tests in this order: at 7 and above part six draws once more before the end.
    if (part == 1.0f)
        choice.renderer = 1;
    if (part == 2.0f)
        choice.renderer = 2;
    if (part == 3.0f)
        choice.renderer = 3;
    if (part == 4.0f)
        choice.renderer = 4;
    if (part == 5.0f)
        choice.renderer = 5;
    if (part >= 6.0f)
        choice.renderer = 6;
    if (part >= 7.0f)
        choice.endShow = true;
    return choice;
}
