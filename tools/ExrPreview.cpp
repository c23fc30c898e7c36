// Converts a lightmap (half-float OpenEXR) to an 8-bit PNG for looking at it: colours are
// divided by (1 + colour) so values above 1 stay visible. Used by contact-sheet.sh.

#include "tools/content/Image.h"

#include <ImfRgbaFile.h>

#include <cstdio>
#include <exception>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.exr OUT.png\n", argv[0]);
        return 2;
    }
    try {
        Imf::RgbaInputFile file(argv[1]);
        Imath::Box2i window = file.dataWindow();
        int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
        std::vector<Imf::Rgba> pixels(static_cast<size_t>(width) * height);
        file.setFrameBuffer(pixels.data() - window.min.x - window.min.y * width, 1, static_cast<size_t>(width));
        file.readPixels(window.min.y, window.max.y);
        Image out(width, height, 3);
        for (size_t i = 0; i < pixels.size(); ++i) {
            float rgb[3] = {pixels[i].r, pixels[i].g, pixels[i].b};
            for (int c = 0; c < 3; ++c)
                out.pixels[i * 3 + static_cast<size_t>(c)] = rgb[c] / (1.0f + rgb[c]);
        }
        return writePng(argv[2], out) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exr preview: %s\n", e.what());
        return 1;
    }
}
