/*
 * Each call takes one linear congruential step and returns bits 16 to 30 of the state.
 */
#include "core/CrtRandom.h"

namespace {
uint32_t crtRandState = 1;
}

int crtRand()
{
    crtRandState = crtRandState * 214013u + 2531011u;
    return static_cast<int>((crtRandState >> 16) & 0x7FFFu);
}

void crtSrand(uint32_t seed)
{
    crtRandState = seed;
}
