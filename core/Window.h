#pragma once
// The one window and its OpenGL context, on GLFW 3. Start-up calls these in its own order and
// reports their failures itself; the main loop polls keys and swaps through them.
// The window library owns the window; it is terminated at exit (registered right after its
// initialisation), before any of the system's static objects is destroyed.

struct GLFWwindow;

// Initialises the window library and registers its termination at exit; 0 on failure. From then
// on a lost connection to the X display is a fatal error naming the display.
int initWindowLibrary();

// Opens the window with the program's context (3.2 core, forward compatible, debug, 4x
// multisampling, 24 depth and 8 stencil bits, not resizable), on the primary monitor when
// fullscreen, records the window's key presses for keyDown, watches for the window destroyed by
// another X client, and makes its context current; 0 on failure.
int openWindow(int width, int height, bool fullscreen);

// The window opened by openWindow, or none.
GLFWwindow* mainWindow();

// Every buffer swap waits for one vertical retrace from now on.
void enableVSync();

// Hides the mouse cursor over the window (without grabbing the pointer).
void hideCursor();

// Loads the GL entry points for the current context; GLEW's result, 0 on success.
unsigned int initGlEntryPoints();

// The version of the context that was made (which may be above the one asked for).
void glContextVersion(int& major, int& minor);

// Hands the window's mouse and keyboard events to the tweak bars (key events once recorded).
void handInputToTweakBars();

// Ends the frame: forgets the key presses from before it, shows it and processes the pending
// window events (the next presses among them).
void swapBuffers();

// True while the key (a GLFW_KEY_ code) is held down, or when the last swap took a press of it (a
// tap during the frame before); never without the window.
bool keyDown(int key);

// False once the window was asked to close or another X client destroyed it (closing it then
// passes over the X errors of the window that is gone).
bool windowOpen();

// Closes the window and its context.
void terminateWindowLibrary();
