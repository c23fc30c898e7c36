#pragma once
// Helpers of the OpenCL tests: scratch folders that hold copies of the program's kernel sources (a
// build writes its side files beside the source, never into build/run) and the one OpenCL context
// of the process, made on first use.

#include <string>

// Makes an empty scratch folder for one test under the build tree holding kernels/ (a copy of the
// program's kernel sources from build/run), changes into it and returns it.
std::string enterKernelScratch(const std::string& name);

// oclContext.init() once per process (after REQUIRE_GL_CONTEXT() when GL sharing is wanted).
void ensureOclContext();

// Everything the file at path holds.
std::string readWholeFile(const std::string& path);

// enterKernelScratch(name), with shaders/ holding the sprite shader "testSprite" (position xyz to clip
// space, brightness w as grey) and textures/ holding "testSprite.jpg"; changes into it and returns it.
std::string enterParticleScratch(const std::string& name);

// Writes text to path, replacing the file.
void writeWholeFile(const std::string& path, const std::string& text);
