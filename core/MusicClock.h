#pragma once
// The music clock of the main loop: the music position turned into time, frame delta,
// accumulated time and timeline row, and the choice of the frame's part from the "Part" track.
// Pure functions of the engine state and the readings handed in.

#include "core/EngineState.h"

// Timeline rows per second: the double nearest to 64/3.
constexpr double kRowsPerSecond = 21.333333333333332;

// Sets time (the position rounded to float), deltaTime and previousTime, and adds the delta to
// accumulatedTime, every step rounded to float.
void advanceClock(EngineState& state, double positionSeconds);

// The row of a position reading, kept as a double.
double rowAt(double positionSeconds);

// What a frame does with a "Part" value: which renderer runs (1 to 6, 0 for none) and whether the
// process ends after it.
struct PartChoice {
    int renderer;
    bool endShow;
};

// What a reading of the music source says: the tune still plays, has played to its end, or
// stopped because the sound output went away (a headset unplugged, the sound server restarted).
enum class MusicSourceState { Playing, Ended, OutputLost };

// Judges a reading. lastPosition is the last position read while the tune played, moved on by the
// wall-clock time since that reading: a source stopped well short of the tune's length lost its
// output even where the device does not tell (without ALC_EXT_disconnect).
MusicSourceState judgeMusicSource(bool stopped, bool deviceConnected, double lastPosition, double tuneLength);

// Exact matches 1 to 5 pick their part; 6 and above part six; 7 and above also end the show.
// Anything else (0, negative, between two parts, not a number) draws nothing.
PartChoice choosePart(float part);
