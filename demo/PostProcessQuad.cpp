#include "demo/Demo.h"

#include "core/Log.h"
#include "render/GlInfoLog.h"
#include "render/TextFile.h"

#include <GL/glew.h>

#include <string>

namespace {

// Two counter-clockwise triangles over the viewport: x, y, z, u, v per vertex.
const float kQuad[6 * 5] = {
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
    1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
    1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
    -1.0f, 1.0f, 0.0f, 0.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
};

}  // namespace

void Demo::createPostProcessQuad()
{
    glGenBuffers(1, &engine.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, engine.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    std::string source = readTextFile("shaders/postProcess.vert", true);
    const char* text = source.c_str();
    engine.postProcessVertexShader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(engine.postProcessVertexShader, 1, &text, nullptr);
    glCompileShader(engine.postProcessVertexShader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(engine.postProcessVertexShader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
        errorLog << "Failed to compile vertex shader:\n" << shaderInfoLog(engine.postProcessVertexShader) << std::endl;
}
