// The show's window on an X server of the test's own, with keys pressed for real through the XTest
// extension and read the way the show reads them: a frame's reads, then the swap that ends the frame
// and takes the window's events. The server is the test's own so that no other test's window takes
// the keyboard focus.

#include "core/TweakBar.h"
#include "core/Window.h"

#include "OwnXServer.h"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool) would clash with the test framework's names.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Key events the window received, by GLFW key code, counted on their way to the window's own
// key handling.
int presses[GLFW_KEY_LAST + 1];
int releases[GLFW_KEY_LAST + 1];
GLFWkeyfun windowKeys = nullptr;

void countKey(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    if (key >= 0 && key <= GLFW_KEY_LAST) {
        if (action == GLFW_PRESS)
            ++presses[key];
        if (action == GLFW_RELEASE)
            ++releases[key];
    }
    windowKeys(window, key, scancode, action, mods);
}

// Polls the window's events until done() holds; false if it never does within a generous time
// (the events then never came).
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

// An X event looked for in the window library's queue, left there.
struct Sought {
    int type;
    unsigned int keycode;
    bool seen;
};

Bool notice(Display*, XEvent* event, XPointer arg)
{
    auto* sought = reinterpret_cast<Sought*>(arg);
    if (event->type == sought->type && event->xkey.keycode == sought->keycode)
        sought->seen = true;
    return False;  // nothing is taken out of the queue
}

// Presses or releases the key as a keyboard does, and waits until the window library's connection
// holds the event, unprocessed: the next swap takes it, as the show's swap takes what came during
// the frame.
void sendKey(Display* display, KeySym xKey, bool press)
{
    // The window library passes over a press stamped with the same millisecond as the window's
    // last press (any key's): let the server's clock move on first.
    if (press)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const KeyCode code = XKeysymToKeycode(display, xKey);
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XSync(display, False);
    Sought sought{press ? KeyPress : KeyRelease, code, false};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    XEvent event;
    while (!XCheckIfEvent(glfwGetX11Display(), &event, notice, reinterpret_cast<XPointer>(&sought)) && !sought.seen) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window never received the " << (press ? "press" : "release");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
        handInputToTweakBars();
        windowKeys = glfwSetKeyCallback(mainWindow(), countKey);
        ASSERT_NE(windowKeys, nullptr) << "the window handles its key events itself";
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

// Each script, for each key the show reads: 'p' a press and 'r' a release during the frame, 't' a
// tap (a press and its release) during the frame, '|' the frame's end (the swap, which takes the
// window's events), '1' and '0' a read that finds the key down or not. The show reads between two
// swaps: the renderer of a frame, and Escape after the swap of the frame before.
TEST_F(ShowWindow, AKeyReadsAsDownWhileHeldOrInTheFrameAfterItsPress)
{
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"a tap between two reads is read once, at the next", "0t|1|0|0"},
        {"a key held over three reads reads as down in those three only", "p|1|1|1r|0|0"},
        {"a tap before a frame that does not read the key is not seen by the frame after", "t||0"},
        {"a press before a frame that does not read the key, released after it, is not seen", "p||r|0"},
    };
    const struct {
        KeySym xKey;
        int key;
    } keys[] = {{XK_Escape, GLFW_KEY_ESCAPE}, {XK_Tab, GLFW_KEY_TAB}, {XK_Control_L, GLFW_KEY_LEFT_CONTROL}};
    for (const auto& c : cases) {
        for (const auto& k : keys) {
            const std::string script = c.script;
            const int barEvents = twState().eventCount;
            const int keyEvents = presses[k.key] + releases[k.key];
            bool tapped = false;
            for (std::size_t i = 0; i < script.size(); ++i) {
                SCOPED_TRACE(std::string(c.what) + ", key " + std::to_string(k.key) + ", at " + script.substr(0, i + 1));
                switch (script[i]) {
                case 'p': ASSERT_NO_FATAL_FAILURE(sendKey(display, k.xKey, true)); break;
                case 'r': ASSERT_NO_FATAL_FAILURE(sendKey(display, k.xKey, false)); break;
                case 't':
                    ASSERT_NO_FATAL_FAILURE(sendKey(display, k.xKey, true));
                    ASSERT_NO_FATAL_FAILURE(sendKey(display, k.xKey, false));
                    tapped = true;
                    break;
                case '|':
                    swapBuffers();
                    // The window library no longer holds a tapped key: the tap falls between two reads.
                    if (tapped) {
                        EXPECT_EQ(glfwGetKey(mainWindow(), k.key), GLFW_RELEASE);
                    }
                    tapped = false;
                    break;
                default: EXPECT_EQ(keyDown(k.key), script[i] == '1'); break;
                }
            }
            EXPECT_GT(presses[k.key] + releases[k.key], keyEvents) << c.what << ", key " << k.key;
            EXPECT_GE(twState().eventCount - barEvents, presses[k.key] + releases[k.key] - keyEvents)
                << c.what << ", key " << k.key << ": the tweak bars get every key event";
        }
    }
}

// Another X client destroying the window (XDestroyWindow, as `xdotool windowclose` does) closes it:
// a swap after it finds the window no longer open, and closing the window library then passes over
// the X errors of the window that is gone (Xlib's default handler, in place here, would end the
// test with 1 on the first of them).
TEST_F(ShowWindow, DestroyedByAnotherClientItIsNoLongerOpenAndClosesWithoutAnXError)
{
    swapBuffers();
    ASSERT_TRUE(windowOpen());
    XDestroyWindow(display, glfwGetX11Window(mainWindow()));
    XSync(display, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (windowOpen()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window still reads as open";
        swapBuffers();
    }
    terminateWindowLibrary();
    EXPECT_EQ(mainWindow(), nullptr);
}
