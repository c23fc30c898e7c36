#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    // A fatal path waits for a key when standard input is a terminal; tests must never wait.
    if (!std::freopen("/dev/null", "r", stdin))
        return 2;
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
