/*
 * Reads up to kMaxMessages pending GL debug messages in one call into fixed arrays;
 * glDebugLogLines then turns the arrays into one text line per message, which dumpGlDebugLog
 * writes to the info log.
 */
#include "core/GlDebugLog.h"

#include "core/Log.h"

#include <GL/glew.h>

#include <cstring>
#include <sstream>

namespace {
constexpr int kMaxMessages = 40;
// Text room shared by all messages of one fetch; a message whose text does not fit stays in the
// GL's log for a later fetch.
constexpr int kTextBytes = 2048;
}

std::vector<std::string> glDebugLogLines(int count, const unsigned int* sources, const unsigned int* types,
                                         const unsigned int* ids, const unsigned int* severities,
                                         const int* lengths, const char* text, int textSize)
{
    std::vector<std::string> lines;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        std::ostringstream line;
        line << sources[i] << ' ' << types[i] << ' ' << ids[i] << ' ' << severities[i] << ' ';
        // The GL never hands out more than the buffer holds; stay inside it whatever it says.
        if (offset >= 0 && offset < textSize)
            line << std::string(text + offset, strnlen(text + offset, static_cast<size_t>(textSize - offset)));
        lines.push_back(line.str());
        // Each length includes the terminating zero, so lengths 6 and 4 put the texts at offsets
        // 0, 6 and 10.
        offset += lengths[i];
    }
    return lines;
}

void dumpGlDebugLog()
{
    // GLEW leaves the core pointer null where only the ARB extension offers the call.
    PFNGLGETDEBUGMESSAGELOGPROC getLog = glGetDebugMessageLog ? glGetDebugMessageLog : glGetDebugMessageLogARB;
    if (!getLog)
        return;
    std::vector<GLenum> sources(kMaxMessages), types(kMaxMessages), severities(kMaxMessages);
    std::vector<GLuint> ids(kMaxMessages);
    std::vector<GLsizei> lengths(kMaxMessages);
    std::vector<GLchar> text(kTextBytes);
    GLuint count = getLog(kMaxMessages, kTextBytes, sources.data(), types.data(), ids.data(), severities.data(),
                          lengths.data(), text.data());
    for (const std::string& line : glDebugLogLines(static_cast<int>(count), sources.data(), types.data(), ids.data(),
                                                   severities.data(), lengths.data(), text.data(), kTextBytes))
        infoLog << line << std::endl;
}
