#include "core/Window.h"

#include "core/DisplayLoss.h"
#include "core/GoneWindowErrors.h"
#include "core/Log.h"
#include "core/TweakBar.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <array>
#include <cstdlib>

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

namespace {

GLFWwindow* window = nullptr;

// The window destroyed by another X client (XDestroyWindow, as `xdotool windowclose` does) is gone
// as a closed one is. The window library selects the window's DestroyNotify but passes over it; the
// connection notices it where it reads it, and from then on passes over the errors of the requests
// on the window and its GLX drawable (those of the frames drawn before the loop sees it, and those
// of closing the window), on which Xlib's default handler would end the program with 1.
void watchForDestroyedWindow()
{
    passOverErrorsOnceDestroyed(glfwGetX11Display(), glfwGetX11Window(window), glfwGetGLXWindow(window));
}

bool destroyedByOthers()
{
    return window && destroyedByOthers(glfwGetX11Display(), glfwGetX11Window(window));
}

// Keys pressed during the last frame (taken by its swap), by GLFW key code: a tap that falls between
// two reads is still read by the next frame, and only there; a held key does not read once more
// after its release (sticky keys stay off).
std::array<bool, GLFW_KEY_LAST + 1> pressedSinceLastFrame{};

// Where key events go once they are recorded: the tweak bars, once they have the window's input.
GLFWkeyfun forwardKeys = nullptr;

void recordKey(GLFWwindow* from, int key, int scancode, int action, int mods)
{
    if (action == GLFW_PRESS && key >= 0 && key <= GLFW_KEY_LAST)
        pressedSinceLastFrame[static_cast<std::size_t>(key)] = true;
    if (forwardKeys)
        forwardKeys(from, key, scancode, action, mods);
}

void terminateAtExit()
{
    // Closing the window on a server that is gone would only fail again.
    if (!displayLost())
        glfwTerminate();
}

}  // namespace

int initWindowLibrary()
{
    int result = glfwInit();
    if (result) {
        std::atexit(terminateAtExit);  // the window goes before the static objects, as with GLFW 2
        endOnLostDisplay();
    }
    return result;
}

int openWindow(int width, int height, bool fullscreen)
{
    glfwWindowHint(GLFW_SAMPLES, 4);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
    // GLFW 3 asks for 8 alpha bits by default; the program asks for the library defaults of GLFW 2.
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Tarvex");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "tarvex");
    GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    if (fullscreen && !monitor)
        return 0;
    // The program sets no title of its own: this is what the window library called an untitled window.
    window = glfwCreateWindow(width, height, "GLFW Window", monitor, nullptr);
    if (!window)
        return 0;
    watchForDestroyedWindow();
    // The window library knows which keys are held; the presses are recorded here.
    pressedSinceLastFrame.fill(false);
    forwardKeys = nullptr;
    glfwSetKeyCallback(window, recordKey);
    glfwMakeContextCurrent(window);
    return 1;
}

GLFWwindow* mainWindow()
{
    return window;
}

void enableVSync()
{
    glfwSwapInterval(1);
}

void hideCursor()
{
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
}

unsigned int initGlEntryPoints()
{
    glewExperimental = GL_TRUE;
    return glewInit();
}

void glContextVersion(int& major, int& minor)
{
    major = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR);
    minor = glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MINOR);
}

void handInputToTweakBars()
{
    glfwSetMouseButtonCallback(window, TwEventMouseButtonGLFWcdecl);
    glfwSetCursorPosCallback(window, TwEventMousePosGLFWcdecl);
    glfwSetScrollCallback(window, TwEventMouseWheelGLFWcdecl);
    forwardKeys = TwEventKeyGLFWcdecl;  // after the window has recorded the press
    glfwSetCharCallback(window, TwEventCharGLFWcdecl);
}

void swapBuffers()
{
    // The frame's renderer has run: what was pressed before it has had its read.
    pressedSinceLastFrame.fill(false);
    glfwSwapBuffers(window);
    glfwPollEvents();
}

bool keyDown(int key)
{
    // Renderers run in tests without the show's window; no window holds no key.
    if (!window)
        return false;
    if (key >= 0 && key <= GLFW_KEY_LAST && pressedSinceLastFrame[static_cast<std::size_t>(key)])
        return true;
    return glfwGetKey(window, key) == GLFW_PRESS;
}

bool windowOpen()
{
    return window && !destroyedByOthers() && !glfwWindowShouldClose(window);
}

void terminateWindowLibrary()
{
    glfwTerminate();
    window = nullptr;
}
