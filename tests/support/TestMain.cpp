#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <xcb/xcb.h>

namespace {

// Whether DISPLAY names a display of this machine whose server's socket is there.
bool localServerSocketThere()
{
    char* host = nullptr;
    int number = 0;
    if (!xcb_parse_display(nullptr, &host, &number, nullptr))
        return false;
    const bool local = host[0] == '\0' || std::strcmp(host, "unix") == 0;
    std::free(host);
    struct stat info {};
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    return local && stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The test display's X server (xvfb-run's Xvfb) resets when its last client leaves, and a client that
// connects while it resets is dropped ("Connection reset by peer", or refused for a moment): a
// program that a test starts right after another ended, or a test process starting as the one before
// it ends, then found no display. Held for the process's life, this connection keeps the server from
// resetting while anything of this test runs. Only it can meet the reset that the test before caused,
// so it alone is tried again, for a few seconds, and only while the server's socket is there.
xcb_connection_t* holdTheTestDisplay()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(connection))
            return connection;
        xcb_disconnect(connection);
        if (!localServerSocketThere() || std::chrono::steady_clock::now() > end)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // A fatal path waits for a key when standard input is a terminal; tests must never wait.
    if (!std::freopen("/dev/null", "r", stdin))
        return 2;
    static xcb_connection_t* const heldDisplay = holdTheTestDisplay();
    (void)heldDisplay;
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
