/*
 * Moves the GL window aside and reads one raw key from the terminal, doing nothing without a
 * window, a terminal, or the terminal's foreground.
 */
#include "core/Console.h"

#include "core/DisplayLoss.h"

#include <GLFW/glfw3.h>

#include <termios.h>
#include <unistd.h>

void consoleToFront()
{
    // Without an initialised window library, or its display, there is no window to move away.
    if (displayLost())
        return;
    // With the callback cleared, an error from the iconify call goes to no handler.
    glfwSetErrorCallback(nullptr);
    if (GLFWwindow* window = glfwGetCurrentContext())
        glfwIconifyWindow(window);
}

bool mayWaitForKey(bool inputIsTerminal, int foregroundGroup, int ownGroup)
{
    return inputIsTerminal && foregroundGroup == ownGroup;
}

void waitForKey()
{
    const bool terminal = isatty(STDIN_FILENO) != 0;
    if (!mayWaitForKey(terminal, terminal ? tcgetpgrp(STDIN_FILENO) : -1, getpgrp()))
        return;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    termios raw = saved;
    // Non-canonical mode without echo, with VMIN 1 and VTIME 0: the read returns after a single
    // key, unseen, with no Enter needed.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char key = 0;
    [[maybe_unused]] ssize_t got = read(STDIN_FILENO, &key, 1);
    // The saved mode is put back after the read, so the terminal is left as it was found.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
