#include "core/DisplayLoss.h"

#include "core/Log.h"

#include <X11/Xlib.h>

#include <unistd.h>

namespace {

bool lostDisplay = false;

int onDisplayLost(Display* display)
{
    // The exit path must not talk to the dead server; if something does, end at once.
    if (lostDisplay)
        ::_exit(1);
    lostDisplay = true;
    errorLog << "Lost the connection to the X display " << DisplayString(display) << std::endl;
    return 0;
}

}  // namespace

void endOnLostDisplay()
{
    XSetIOErrorHandler(onDisplayLost);
}

bool displayLost()
{
    return lostDisplay;
}
