#include "core/GoneWindowErrors.h"

#include <algorithm>
#include <vector>

// Last: Xlibint.h defines min and max as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace {

using EventConverter = Bool (*)(Display*, XEvent*, xEvent*);
using ErrorConverter = Bool (*)(Display*, XErrorEvent*, xError*);

// A connection's converters as they were before ours, to pass everything else on to.
struct Connection {
    Display* display;
    EventConverter destroyNotify;
    ErrorConverter badWindow;
    ErrorConverter badDrawable;
};

// A watched window (first) and the windows that were in it, gone together.
struct Watched {
    Display* display;
    std::vector<Window> windows;
    bool gone;
};

// Never destroyed: a connection may read a late error while the process's objects are destroyed.
std::vector<Connection>& connections = *new std::vector<Connection>;
std::vector<Watched>& watched = *new std::vector<Watched>;

const Connection& connectionOf(Display* display)
{
    return *std::find_if(connections.begin(), connections.end(),
                         [display](const Connection& c) { return c.display == display; });
}

Bool noticeDestroyNotify(Display* display, XEvent* event, xEvent* wire)
{
    const Bool converted = connectionOf(display).destroyNotify(display, event, wire);
    // A DestroyNotify that a client sent (XSendEvent) proves nothing.
    if (converted && !event->xany.send_event)
        for (Watched& w : watched)
            if (w.display == display && w.windows.front() == event->xdestroywindow.window)
                w.gone = true;
    return converted;
}

// False passes the error over: neither the process-wide handler nor anything else sees it.
Bool passOverGoneWindow(Display* display, XErrorEvent* error, xError* wire)
{
    for (const Watched& w : watched)
        if (w.gone && w.display == display &&
            std::find(w.windows.begin(), w.windows.end(), error->resourceid) != w.windows.end())
            return False;
    const Connection& connection = connectionOf(display);
    return (error->error_code == BadWindow ? connection.badWindow : connection.badDrawable)(display, error, wire);
}

}  // namespace

void passOverErrorsOnceDestroyed(Display* display, unsigned long window)
{
    // A connection opened where a closed one was is hooked anew, and the old one's windows forgotten:
    // the server may give the new client the same identifiers.
    if (display->event_vec[DestroyNotify] != noticeDestroyNotify) {
        std::erase_if(connections, [display](const Connection& c) { return c.display == display; });
        std::erase_if(watched, [display](const Watched& w) { return w.display == display; });
        Connection connection{display, nullptr, nullptr, nullptr};
        connection.destroyNotify = XESetWireToEvent(display, DestroyNotify, noticeDestroyNotify);
        connection.badWindow = XESetWireToError(display, BadWindow, passOverGoneWindow);
        connection.badDrawable = XESetWireToError(display, BadDrawable, passOverGoneWindow);
        connections.push_back(connection);
    }
    // Watched before the query: the window may be gone by the time the server answers.
    watched.push_back(Watched{display, {window}, false});
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        watched.back().windows.insert(watched.back().windows.end(), children, children + count);
        XFree(children);
    }
}
