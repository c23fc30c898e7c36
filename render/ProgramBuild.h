#pragma once
// Compiling GLSL stages and linking them into a GL program: the one place that does it, for the
// Shaders, the post-processing passes and the passes' shared vertex shader, and the one place that
// reports their failures. A set-up build ends the process through the error log, with the
// program's title, the file of each stage that failed and the compiler's error lines after the
// failure's own text; a run-time rebuild (Tab) writes one info-log line, deletes what it made and
// gives up, so that its caller keeps the program it is running.
//
// Usage: fill a ProgramBuild, call compileStage for each stage in attach order, then linkStages.

#include <string>
#include <string_view>
#include <vector>

// How a build reports a failure.
enum class BuildFailure {
    Fatal,        // set-up: the first failure ends the process
    FatalAtLink,  // set-up: compiler text goes to the info log; a failed stage ends the process with the link
    Logged,       // run-time rebuild: one info-log line; the build gives up and deletes what it made
};

// One stage of the program being built.
struct ProgramStage {
    unsigned int shader;  // GL shader object
    bool owned;           // made by this build, so deleted when a rebuild gives up
    std::string path;     // its source file, named in a fatal report
};

// One program being built: how it fails and the stages it links, in attach order.
struct ProgramBuild {
    BuildFailure failure;
    std::string title;                 // names the program in a fatal report, e.g. "Shader zPass"
    std::vector<ProgramStage> stages;  // compileStage appends; a caller may put in one made elsewhere
    std::string failedStages;          // FatalAtLink: the files and error lines of stages that failed
};

// Compiles source, read from path, as one stage of kind (GL_VERTEX_SHADER, ...) and appends it to
// build.stages. Gives the shader object, or 0 when a rebuild gave up. failureText heads the
// report, e.g. "Failed to compile vertex shader:\n".
unsigned int compileStage(ProgramBuild& build, unsigned int kind, const std::string& path, const std::string& source,
                          const char* failureText);

// Links build.stages into a new program and gives it, or 0 when a rebuild gave up. failureText
// heads the report, e.g. "Failed to link shader:\n".
unsigned int linkStages(ProgramBuild& build, const char* failureText);

// The lines of a compiler's text that report errors (those naming "error" in any case); the whole
// text when none does, since drivers word their messages differently.
std::string compilerErrorLines(std::string_view compilerText);
