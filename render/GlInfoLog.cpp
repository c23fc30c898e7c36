/*
 * Each function asks GL for the length of the log, which counts the terminating zero. It fills a
 * string of exactly that size and cuts it at the first zero, so the text comes back without its
 * terminator.
 */
#include "render/GlInfoLog.h"

#include <GL/glew.h>

namespace {

// GL's lengths count the terminating zero; the text stops at the first one.
std::string trimmed(std::string text)
{
    const size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

}  // namespace

std::string shaderInfoLog(unsigned int shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // A shader or program without a log reports a length of 0, so no GL call reads into an empty
    // buffer.
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return trimmed(std::move(text));
}

std::string programInfoLog(unsigned int program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    return trimmed(std::move(text));
}
