/*
 * Creates one hidden GLFW window per process with a 3.2 core, forward-compatible debug context and
 * loads GLEW into it. The two globals carry that one attempt's outcome to every later call.
 */
#include "GlTestContext.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

namespace {
GLFWwindow* window = nullptr;
bool tried = false;
}

bool ensureGlContext(int width, int height)
{
    // Only the first call tries, and later calls repeat its outcome without retrying.
    if (tried)
        return window != nullptr;
    tried = true;
    if (!glfwInit())
        return false;
    // Termination is registered only once glfwInit has succeeded.
    std::atexit(glfwTerminate);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_TRUE);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    window = glfwCreateWindow(width, height, "tarvex test", nullptr, nullptr);
    if (!window)
        return false;
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        // Clearing the pointer makes later calls and glTestWindow report no context.
        window = nullptr;
        return false;
    }
    // Drains errors pending from setup so tests start with an empty error queue.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint vao = 0;  // the program binds one vertex array for its whole run; so do the tests
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glEnable(GL_PROGRAM_POINT_SIZE);
    return true;
}

GLFWwindow* glTestWindow()
{
    return window;
}
