#pragma once
// Helpers of the OpenCL tests: the working directory the program runs in (build/run, which holds
// kernels/) and the one OpenCL context of the process, made on first use.

#include <string>

// Changes into build/run (TARVEX_RUN_DIR) so "kernels/..." paths resolve as in the program.
void useRunDirectory();

// oclContext.init() once per process (after REQUIRE_GL_CONTEXT() when GL sharing is wanted).
void ensureOclContext();

// Everything the file at path holds.
std::string readWholeFile(const std::string& path);
