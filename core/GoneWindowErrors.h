#pragma once
// X errors about a window that another X client destroyed (XDestroyWindow, as `xdotool windowclose`
// does). Until the toolkit has taken the window's DestroyNotify from its queue, it goes on making
// requests on the window, and the server answers each with BadWindow (BadDrawable where the request
// takes any drawable, GLX's own errors for a GLX drawable); GDK's error handler, or Xlib's default
// one, ends the process on them. These are passed over on the
// window's own connection, in Xlib's per-connection error converters: they see every error before
// the process-wide handler does, whichever handler is in place (GDK puts its own there while it
// traps errors), and the connection reads the DestroyNotify before the error of any request made
// after the destruction, so only errors that the destruction caused are passed over.

typedef struct _XDisplay Display;

// Watches `window` of `display` and the windows in it now, and `alsoAbout` (another resource that
// goes with the window, such as its GLX drawable; 0 for none): once the connection has read the
// window's DestroyNotify, BadWindow and BadDrawable errors about any of them are passed over there,
// for the rest of the process (errors of earlier requests may be read late); every other error goes
// where it went before.
void passOverErrorsOnceDestroyed(Display* display, unsigned long window, unsigned long alsoAbout = 0);

// Whether the connection has read the DestroyNotify of a window watched above.
bool destroyedByOthers(Display* display, unsigned long window);
