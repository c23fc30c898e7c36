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

// Makes an empty scratch folder for one test under the build tree with kernels/ (a copy of the
// program's kernel sources), shaders/ holding the sprite shader "testSprite" (position xyz to clip
// space, brightness w as grey) and textures/ holding "testSprite.jpg"; changes into it and returns it.
std::string enterParticleScratch(const std::string& name);

// Writes text to path, replacing the file.
void writeWholeFile(const std::string& path, const std::string& text);
