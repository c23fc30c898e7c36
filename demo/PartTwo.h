#pragma once
// Part two's file-scope pieces beside the Demo: the tweakable gravity of the missile steps (on the
// "Scene Two" bar, constant-initialised so it exists before any set-up), whether the log has said
// that missile steps were dropped, and the dilation that turns the generated sprite's alpha into a
// hard 0/255 mask.

#include "core/FixedSteps.h"

#include <cstdint>

// The force of every missile step; the bar edits the first three floats.
extern float partTwoGravity[4];

// Set by the first frame whose missile steps could not all be taken (and said in the log).
extern DroppedStepsNote partTwoDroppedSteps;

// out[y * 64 + x] := 255 when some cell (j, i) of the 4 x 4 pattern equal to 1 covers an input byte
// of exactly 255 at (y - 1 + j, x - 1 + i) inside the 64 x 64 mask, else 0. out and in must not
// overlap.
void dilateMask64(const uint8_t* pattern, uint8_t* out, const uint8_t* in);
