#include "render/ProgramBuild.h"

#include "core/Log.h"
#include "render/GlInfoLog.h"

#include <GL/glew.h>

namespace {

// The one error path. At set-up it ends the process; a rebuild logs the failure and deletes what
// it made (program, when it got that far, and its own stages), so that nothing leaks while Tab is
// held on a broken source.
void fail(ProgramBuild& build, const std::string& report, GLuint program)
{
    if (build.failure != BuildFailure::Logged)
        errorLog << report << std::endl;
    infoLog << report << std::endl;
    if (program)
        glDeleteProgram(program);
    for (const ProgramStage& stage : build.stages)
        if (stage.owned)
            glDeleteShader(stage.shader);
    build.stages.clear();
}

}  // namespace

unsigned int compileStage(ProgramBuild& build, unsigned int kind, const std::string& source, const char* failureText)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    build.stages.push_back({shader, true});

    if (build.failure == BuildFailure::FatalAtLink) {
        const std::string messages = shaderInfoLog(shader);
        if (!messages.empty())
            infoLog << messages << std::ends;  // the compiler's text carries its own line breaks
        // Queued on the error log: the link of this program fails and its report follows it.
        if (!compiled)
            errorLog << failureText;
        return shader;
    }
    if (!compiled) {
        fail(build, failureText + shaderInfoLog(shader), 0);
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
    fail(build, failureText + programInfoLog(program), program);
    return 0;
}
