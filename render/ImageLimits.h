#pragma once
// Bounds on the image files read into textures, checked before anything is decoded: a file's
// header may declare any size, and a buffer sized from it could ask for more memory than exists.

#include <cstddef>
#include <string>

// The largest image file read; far beyond any texture the show uses.
constexpr size_t kMaxImageFileBytes = 256u * 1024u * 1024u;

// The largest width or height of a 2D texture that the current GL context takes.
int largestTextureSize();

// Why an image of width x height cannot become a texture here; empty when it can.
std::string imageSizeProblem(int width, int height);
