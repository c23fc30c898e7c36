#include "core/GoneWindowErrors.h"

#include <algorithm>
#include <vector>

// Last: Xlibint.h defines min and max as macros; GLX's protocol header needs its types.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <GL/glxproto.h>

namespace {

using EventConverter = Bool (*)(Display*, XEvent*, xEvent*);
using ErrorConverter = Bool (*)(Display*, XErrorEvent*, xError*);

// An error code passed over, with the converter that was there before ours.
struct ErrorHook {
    int code;
    ErrorConverter before;
};

// A connection's converters as they were before ours, to pass everything else on to: the core
// protocol's BadWindow and BadDrawable, and GLX's own for its drawables (GLXBadDrawable,
// GLXBadWindow) where the server has GLX.
struct Connection {
    Display* display;
    EventConverter destroyNotify;
    std::vector<ErrorHook> errors;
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
    const auto hook = std::find_if(connection.errors.begin(), connection.errors.end(),
                                   [error](const ErrorHook& h) { return h.code == error->error_code; });
    return hook->before(display, error, wire);
}

}  // namespace

void passOverErrorsOnceDestroyed(Display* display, unsigned long window, unsigned long alsoAbout)
{
    // A connection opened where a closed one was is hooked anew, and the old one's windows forgotten:
    // the server may give the new client the same identifiers.
    if (display->event_vec[DestroyNotify] != noticeDestroyNotify) {
        std::erase_if(connections, [display](const Connection& c) { return c.display == display; });
        std::erase_if(watched, [display](const Watched& w) { return w.display == display; });
        Connection connection{display, nullptr, {}};
        connection.destroyNotify = XESetWireToEvent(display, DestroyNotify, noticeDestroyNotify);
        std::vector<int> codes{BadWindow, BadDrawable};
        int glxOpcode = 0;
        int glxEvent = 0;
        int glxError = 0;
        if (XQueryExtension(display, "GLX", &glxOpcode, &glxEvent, &glxError))
            codes.insert(codes.end(), {glxError + GLXBadDrawable, glxError + GLXBadWindow});
        for (const int code : codes)
            connection.errors.push_back(ErrorHook{code, XESetWireToError(display, code, passOverGoneWindow)});
        connections.push_back(connection);
    }
    // Watched before the query: the window may be gone by the time the server answers.
    watched.push_back(Watched{display, {window}, false});
    if (alsoAbout != 0)
        watched.back().windows.push_back(alsoAbout);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        watched.back().windows.insert(watched.back().windows.end(), children, children + count);
        XFree(children);
    }
}

bool destroyedByOthers(Display* display, unsigned long window)
{
    return std::any_of(watched.begin(), watched.end(), [display, window](const Watched& w) {
        return w.gone && w.display == display && w.windows.front() == window;
    });
}
