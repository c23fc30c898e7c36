#include "core/CrtRandom.h"

#include <gtest/gtest.h>

TEST(CrtRandom, FollowsTheWindowsCRuntimeSequence)
{
    // The first numbers of the unseeded sequence of the Windows C runtime's rand().
    crtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(crtRand(), value);
    crtSrand(1);
    for (int i = 0; i < 100000; ++i) {
        int v = crtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kCrtRandMax);
    }
}
