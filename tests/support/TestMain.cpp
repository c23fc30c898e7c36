#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // A fatal path waits for a key when standard input is a terminal; tests must never wait.
    if (!std::freopen("/dev/null", "r", stdin))
        return 2;
    // CTest's per-test environment keeps only the first entry of a list handed through
    // gtest_discover_tests (CMake 3.25 splits it), so the paths come from the build as well.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("TARVEX_SOURCE_DIR", TARVEX_TEST_SOURCE_DIR, 0);
    setenv("TARVEX_RUN_DIR", TARVEX_TEST_RUN_DIR, 0);
    setenv("TARVEX_BINARY_DIR", TARVEX_TEST_BINARY_DIR, 0);
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
