#pragma once
// Images the generator paints: float channels in 0..1 (lightmaps may go above 1), rows from the
// top, and the writers that store them as JPEG (TurboJPEG), PNG (stb_image_write) and
// half-float OpenEXR. An Image owns its pixels.

#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<float> pixels;  // row-major from the top, channels interleaved

    Image() = default;
    Image(int w, int h, int c, float fill = 0.0f);
    float& at(int x, int y, int c) { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
    float at(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
};

// Baseline JPEG of the first three channels (a one-channel image is written as grey RGB).
bool writeJpeg(const std::string& path, const Image& image, int quality);
// 8-bit PNG of all channels (1 = grey, 3 = RGB, 4 = RGBA).
bool writePng(const std::string& path, const Image& image);
// Half-float RGBA OpenEXR; alpha is 1 where the image has fewer than four channels.
bool writeExr(const std::string& path, const Image& image);
