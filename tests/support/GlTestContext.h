#pragma once
// A hidden window with the program's kind of GL context (3.2 core, forward compatible, debug) for
// GL tests, made once per test process and current on the main thread. Needs an X display
// (Xvfb in CI); without one the test is skipped with a message saying so.

#include <GL/glew.h>

struct GLFWwindow;

// Makes the context on first use; returns false when no display or context could be had.
bool ensureGlContext(int width = 1280, int height = 720);

// The hidden window of the test context, or none.
GLFWwindow* glTestWindow();

// Use at the start of a GL test.
#define REQUIRE_GL_CONTEXT()                                               \
    do {                                                                   \
        if (!ensureGlContext())                                            \
            GTEST_SKIP() << "no X display or OpenGL 3.2 context available"; \
    } while (0)
