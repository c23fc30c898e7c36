#include "render/ProgramBuild.h"

#include "core/Log.h"
#include "render/GlInfoLog.h"

#include <GL/glew.h>

#include <algorithm>
#include <cctype>

namespace {

// text, then what follows on a line of its own.
std::string thenLine(std::string text, std::string_view line)
{
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += line;
    return text;
}

std::string withoutTrailingLineEnds(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The one error path. At set-up it ends the process with report and, after it, what names the
// program and its files; a rebuild logs report alone and deletes what it made (program, when it
// got that far, and its own stages), so that nothing leaks while Tab is held on a broken source.
void fail(ProgramBuild& build, const std::string& report, const std::string& names, GLuint program)
{
    if (build.failure != BuildFailure::Logged)
        errorLog << withoutTrailingLineEnds(thenLine(report, names)) << std::endl;
    infoLog << report << std::endl;
    if (program)
        glDeleteProgram(program);
    for (const ProgramStage& stage : build.stages)
        if (stage.owned)
            glDeleteShader(stage.shader);
    build.stages.clear();
}

}  // namespace

std::string compilerErrorLines(std::string_view compilerText)
{
    std::string lines;
    size_t start = 0;
    while (start < compilerText.size()) {
        const size_t end = std::min(compilerText.find('\n', start), compilerText.size());
        std::string line(compilerText.substr(start, end - start));
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("error") != std::string::npos)
            lines += line + '\n';
        start = end + 1;
    }
    return lines.empty() ? std::string(compilerText) : lines;
}

unsigned int compileStage(ProgramBuild& build, unsigned int kind, const std::string& path, const std::string& source,
                          const char* failureText)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    build.stages.push_back({shader, true, path});
    const std::string messages = shaderInfoLog(shader);

    if (build.failure == BuildFailure::FatalAtLink) {
        if (!messages.empty())
            infoLog << messages << std::ends;  // the compiler's text carries its own line breaks
        // Queued on the error log: the link of this program fails and its report follows it.
        if (!compiled) {
            errorLog << failureText;
            build.failedStages = thenLine(build.failedStages, build.title + ": " + path + " does not compile:\n" +
                                                                  compilerErrorLines(messages));
        }
        return shader;
    }
    if (!compiled) {
        fail(build, failureText + messages, build.title + ": " + path + " does not compile", 0);
        return 0;
    }
    return shader;
}

unsigned int linkStages(ProgramBuild& build, const char* failureText)
{
    const GLuint program = glCreateProgram();
    for (const ProgramStage& stage : build.stages)
        glAttachShader(program, stage.shader);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return program;
    // A stage that did not compile is the cause; otherwise the stages do not fit together.
    std::string names = build.failedStages;
    if (names.empty()) {
        names = build.title + ": ";
        for (size_t i = 0; i < build.stages.size(); ++i)
            names += (i ? ", " : "") + build.stages[i].path;
        names += " do not link";
    }
    fail(build, failureText + programInfoLog(program), names, program);
    return 0;
}
