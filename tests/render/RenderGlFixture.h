#pragma once
// A GL test in its own working directory, with the engine state the rendering foundation reads
// reset for each test, and helpers to read GL objects back.

#include "RenderTestSupport.h"

#include "GlTestContext.h"
#include "core/EngineState.h"

#include <vector>

namespace rendertest {

class RenderGlTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        REQUIRE_GL_CONTEXT();
        engine().currentShader = nullptr;
        engine().currentFrameBuffer = nullptr;
        engine().nextUniformBlockBinding = 0;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// Level 0 of a 2D texture as RGBA bytes.
inline std::vector<unsigned char> readTexture2D(GLuint texture, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

inline GLint textureLevelParameter(GLuint texture, GLenum parameter)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

}  // namespace rendertest
