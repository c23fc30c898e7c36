#pragma once
// A broken connection to the X server as a fatal error. Xlib's own handler ends the process with 1
// and at most a line on standard error; this one ends it through the error log, naming the
// display. Xlib keeps one such handler for all connections of the process, so it serves the
// launcher's (GTK's) connection and the window library's alike; each installs it after opening its
// own, since GTK puts its own handler in place when it opens a display.

// From now on a lost connection to an X display ends the process with "Lost the connection to the X
// display :N" through the error log.
void endOnLostDisplay();

// True once the connection to the X display has broken.
bool displayLost();
