#pragma once
// The process-wide random generator with the Windows C runtime's rand() sequence: integers 0 to 32767,
// state starting at 1 and never seeded. glibc's rand() has another range and must not be used.

#include <cstdint>

constexpr int kCrtRandMax = 32767;

// Next number of the sequence (0 to 32767).
int crtRand();

// Sets the state, for tests that need the sequence from a known point.
void crtSrand(uint32_t seed);
