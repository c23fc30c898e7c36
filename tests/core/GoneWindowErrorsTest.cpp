// Errors about a window that another X client destroyed, on a connection of the test's own to the
// test display: passed over once that connection has read the window's DestroyNotify, and no others.

#include "core/GoneWindowErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

// The errors that reached the process-wide handler.
std::vector<XErrorEvent> reported;

int recordError(Display*, XErrorEvent* error)
{
    reported.push_back(*error);
    return 0;
}

// What another client does to the window; the server has done it when this returns.
void fromAnotherClient(const std::function<void(Display* other)>& act)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    act(other);
    XCloseDisplay(other);
}

void destroyElsewhere(Window window)
{
    fromAnotherClient([window](Display* other) { XDestroyWindow(other, window); });
}

// The window's DestroyNotify as another client may send it to the window's maker, who need not
// have asked for it.
void sendDestroyNotify(Window window)
{
    fromAnotherClient([window](Display* other) {
        XEvent event{};
        event.xdestroywindow.type = DestroyNotify;
        event.xdestroywindow.event = window;
        event.xdestroywindow.window = window;
        XSendEvent(other, window, False, NoEventMask, &event);
    });
}

struct Case {
    const char* name;
    // Whether the connection selects the window's DestroyNotify, as GDK does for its windows.
    bool watchesDestroy;
    // Runs after the window (with a window in it) is watched; the connection syncs after it.
    std::function<void(Display* own, Window window, Window inside)> act;
    // The error codes that reach the process-wide handler, in order.
    std::vector<int> reaching;
};

const Case kCases[] = {
    {"requests on the window after another client destroyed it", true,
     [](Display* own, Window window, Window) {
         destroyElsewhere(window);
         XMoveWindow(own, window, 10, 10);
         XMapRaised(own, window);
         Window root = 0, child = 0;
         int x = 0, y = 0;
         unsigned int width = 0, height = 0, border = 0, depth = 0;
         XTranslateCoordinates(own, window, DefaultRootWindow(own), 0, 0, &x, &y, &child);
         XGetGeometry(own, window, &root, &x, &y, &width, &height, &border, &depth);  // BadDrawable
     },
     {}},
    {"a request on the window that was in it", true,
     [](Display* own, Window window, Window inside) {
         destroyElsewhere(window);
         XMoveWindow(own, inside, 1, 1);
     },
     {}},
    {"a request on another window that does not exist", true,
     [](Display* own, Window window, Window) {
         destroyElsewhere(window);
         XMoveWindow(own, XAllocID(own), 1, 1);
     },
     {BadWindow}},
    {"a DestroyNotify another client sent, then the window destroyed unseen", false,
     [](Display* own, Window window, Window) {
         sendDestroyNotify(window);
         XSync(own, False);
         destroyElsewhere(window);
         XMoveWindow(own, window, 1, 1);
     },
     {BadWindow}},
    {"the destroyed window's errors on another connection", true,
     [](Display*, Window window, Window) {
         destroyElsewhere(window);
         fromAnotherClient([window](Display* other) {
             XMoveWindow(other, window, 1, 1);
             XSync(other, False);
         });
     },
     {BadWindow}},
};

}  // namespace

TEST(GoneWindowErrors, OnlyErrorsAboutTheWatchedWindowsAfterTheirDestroyNotifyArePassedOver)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const XErrorHandler before = XSetErrorHandler(recordError);
    for (const Case& c : kCases) {
        const Window window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 64, 64, 0, 0, 0);
        const Window inside = XCreateSimpleWindow(own, window, 0, 0, 8, 8, 0, 0, 0);
        if (c.watchesDestroy)
            XSelectInput(own, window, StructureNotifyMask);
        XSync(own, False);
        passOverErrorsOnceDestroyed(own, window);
        reported.clear();
        c.act(own, window, inside);
        XSync(own, False);
        std::vector<int> codes;
        for (const XErrorEvent& error : reported)
            codes.push_back(error.error_code);
        EXPECT_EQ(codes, c.reaching) << c.name;
        // The DestroyNotify, seen or sent, still reaches the connection's queue.
        XEvent event;
        EXPECT_TRUE(XCheckTypedWindowEvent(own, window, DestroyNotify, &event)) << c.name;
    }
    XSetErrorHandler(before);
    XCloseDisplay(own);
}
