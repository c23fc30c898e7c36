// The test display as the whole-program tests use it: clients that come and go one after another, as
// the programs of a table's cases do, each find it. Xvfb resets when its last client leaves and drops
// one that connects meanwhile; the test's own hold on the display (tests/support/TestMain.cpp) keeps
// it from resetting.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xcb.h>

TEST(TestDisplay, ClientsThatComeAndGoOneAfterAnotherAreNeverDropped)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    std::string dropped;
    for (int i = 0; i < 300; ++i) {
        errno = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (const int error = xcb_connection_has_error(connection))
            dropped += "client " + std::to_string(i) + ": error " + std::to_string(error) + ", " + std::strerror(errno) + "\n";
        else
            free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        xcb_disconnect(connection);
    }
    EXPECT_EQ(dropped, "");
}
