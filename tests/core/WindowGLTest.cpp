// The show's window on an X server of the test's own, with keys pressed for real through the XTest
// extension and read the way the frames read them: events polled, then the key's state asked for
// once. The server is the test's own so that no other test's window takes the keyboard focus.

#include "core/Window.h"

#include "OwnXServer.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

// Last: Xlib's macros (None, Bool) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Key events the window received since the last reset, by GLFW key code.
int presses[GLFW_KEY_LAST + 1];
int releases[GLFW_KEY_LAST + 1];

void recordKey(GLFWwindow*, int key, int, int action, int)
{
    if (key < 0 || key > GLFW_KEY_LAST)
        return;
    if (action == GLFW_PRESS)
        ++presses[key];
    if (action == GLFW_RELEASE)
        ++releases[key];
}

// Polls the window's events, as each frame does, until done() holds; false if it never does
// within a generous time (the events then never came).
bool pollUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        glfwWaitEventsTimeout(0.05);
    }
    return true;
}

// Presses and releases the key as a keyboard does; the server has both events when this returns.
void tapKey(Display* display, KeySym key)
{
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Taps the key and polls until the window has received the release, without reading the key.
void tapBetweenTwoReads(Display* display, KeySym xKey, int key)
{
    presses[key] = releases[key] = 0;
    tapKey(display, xKey);
    ASSERT_TRUE(pollUntil([key] { return releases[key] > 0; })) << "the window never received the key " << key << " (presses " << presses[key] << ")";
    EXPECT_EQ(presses[key], 1);
}

class ShowWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v Xvfb >/dev/null") != 0)
            GTEST_SKIP() << "Xvfb is not installed";
        server = std::make_unique<OwnXServer>();
        ASSERT_FALSE(server->display.empty()) << "Xvfb did not start";
        int event = 0, error = 0, major = 0, minor = 0;
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        if (!XTestQueryExtension(display, &event, &error, &major, &minor))
            GTEST_SKIP() << "the X server has no XTest extension";
        ASSERT_TRUE(initWindowLibrary());
        ASSERT_TRUE(openWindow(320, 240, false));
        glfwSetKeyCallback(mainWindow(), recordKey);
        // Key events go to the window that has the keyboard focus.
        glfwFocusWindow(mainWindow());
        ASSERT_TRUE(pollUntil([] { return glfwGetWindowAttrib(mainWindow(), GLFW_FOCUSED) != 0; }))
            << "the window did not get the keyboard focus";
    }

    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        if (mainWindow())
            terminateWindowLibrary();
        server.reset();
    }

    std::unique_ptr<OwnXServer> server;
    Display* display = nullptr;  // the test's own connection, for XTest
};

}  // namespace

TEST_F(ShowWindow, AKeyTappedBetweenTwoReadsIsReadOnceAtTheNext)
{
    const struct {
        KeySym xKey;
        int key;
    } keys[] = {{XK_Escape, GLFW_KEY_ESCAPE}, {XK_Tab, GLFW_KEY_TAB}, {XK_Control_L, GLFW_KEY_LEFT_CONTROL}};
    for (const auto& k : keys) {
        EXPECT_FALSE(keyDown(k.key)) << k.key;
        ASSERT_NO_FATAL_FAILURE(tapBetweenTwoReads(display, k.xKey, k.key));
        EXPECT_TRUE(keyDown(k.key)) << k.key << ": the tap is read at the next read";
        EXPECT_FALSE(keyDown(k.key)) << k.key << ": and only there";
    }

    // Without sticky keys such a tap is lost: it really falls between two reads. (Another key: the
    // window library passes over a press of a key stamped with the same millisecond as its last
    // press, and these taps follow each other within one.)
    glfwSetInputMode(mainWindow(), GLFW_STICKY_KEYS, GLFW_FALSE);
    ASSERT_NO_FATAL_FAILURE(tapBetweenTwoReads(display, XK_a, GLFW_KEY_A));
    EXPECT_FALSE(keyDown(GLFW_KEY_A));
}
