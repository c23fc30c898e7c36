#pragma once
// Text for the show's art (credits, greetings, the logo) from a TrueType font of a Debian
// package, rasterised with stb_truetype into coverage images. A Font owns its file's bytes.

#include "tools/content/Image.h"

#include <string>
#include <vector>

struct Font {
    std::vector<unsigned char> data;  // the whole font file; stb_truetype reads from it
    bool valid = false;
};

// The bold sans-serif of fonts-dejavu-core.
constexpr const char* kShowFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Reads a font file; valid is false when it cannot be read or parsed.
Font loadFont(const std::string& path);

// One line of text as a one-channel coverage image, pixelHeight the em height, with a margin
// of `padding` pixels all round.
Image rasterizeText(const Font& font, const std::string& text, float pixelHeight, int padding);

// Draws coverage into channels 0..2 of target as colour c, centred at (cx, cy); max-combined
// with the alpha channel (3) when target has one.
void stampText(Image& target, const Image& text, int cx, int cy, float r, float g, float b);
