/*
 * Turns one line of text into a one-channel coverage image with stb_truetype, and blends such an
 * image into a colour image. loadFont keeps the whole file in the Font because stb_truetype reads
 * glyph data from those bytes. rasterizeText parses the font again on each call, measures the
 * line, and then draws each glyph at its sub-pixel pen position. stampText consumes its result.
 */
#include "tools/content/TextRaster.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

Font loadFont(const std::string& path)
{
    Font font;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        unsigned char chunk[65536];
        size_t n;
        // Reads in 64 KiB chunks until EOF. A file that cannot be opened leaves data empty, so
        // valid ends up false.
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            font.data.insert(font.data.end(), chunk, chunk + n);
        std::fclose(file);
    }
    stbtt_fontinfo info;
    // Parses only the first face in the file, to check that it loads.
    font.valid = !font.data.empty() && stbtt_InitFont(&info, font.data.data(), stbtt_GetFontOffsetForIndex(font.data.data(), 0));
    return font;
}

Image rasterizeText(const Font& font, const std::string& text, float pixelHeight, int padding)
{
    stbtt_fontinfo info;
    // Parses the same first face that loadFont checked. The font's bytes must outlive this call.
    stbtt_InitFont(&info, font.data.data(), stbtt_GetFontOffsetForIndex(font.data.data(), 0));
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);

    // First pass: width of the line.
    float width = 0.0f;
    // The first pass measures the line with advances plus kerning between neighbours, exactly as
    // the second pass moves the pen, so the image width fits the drawn text.
    for (size_t i = 0; i < text.size(); ++i) {
        int advance, lsb;
        stbtt_GetCodepointHMetrics(&info, text[i], &advance, &lsb);
        width += float(advance) * scale;
        if (i + 1 < text.size())
            width += float(stbtt_GetCodepointKernAdvance(&info, text[i], text[i + 1])) * scale;
    }
    int baseline = static_cast<int>(std::ceil(float(ascent) * scale)) + padding;
    int w = static_cast<int>(std::ceil(width)) + 2 * padding;
    // descent is negative, so ascent - descent is the full line height. The baseline sits at the
    // scaled ascent below the top padding.
    int h = static_cast<int>(std::ceil(float(ascent - descent) * scale)) + 2 * padding;
    Image out(w, h, 1);

    float x = float(padding);
    std::vector<unsigned char> glyph;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance, lsb, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&info, text[i], &advance, &lsb);
        // Passes the pen's fractional x to stb_truetype, so glyphs keep sub-pixel spacing instead
        // of snapping to whole pixels.
        float shift = x - std::floor(x);
        stbtt_GetCodepointBitmapBoxSubpixel(&info, text[i], scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        // Glyphs with an empty box, such as a space, draw nothing and only advance the pen.
        if (gw > 0 && gh > 0) {
            glyph.assign(static_cast<size_t>(gw) * gh, 0);
            stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), gw, gh, gw, scale, scale, shift, 0.0f, text[i]);
            int ox = static_cast<int>(std::floor(x)) + x0, oy = baseline + y0;
            for (int gy = 0; gy < gh; ++gy)
                for (int gx = 0; gx < gw; ++gx) {
                    int px = ox + gx, py = oy + gy;
                    if (px >= 0 && px < w && py >= 0 && py < h) {
                        float v = float(glyph[static_cast<size_t>(gy) * gw + gx]) / 255.0f;
                        // Overlapping glyph edges take the larger coverage instead of adding, so
                        // values stay within 0..1.
                        out.at(px, py, 0) = std::max(out.at(px, py, 0), v);
                    }
                }
        }
        x += float(advance) * scale;
        if (i + 1 < text.size())
            x += float(stbtt_GetCodepointKernAdvance(&info, text[i], text[i + 1])) * scale;
    }
    return out;
}

void stampText(Image& target, const Image& text, int cx, int cy, float r, float g, float b)
{
    // Centres the text on (cx, cy), and clips pixels that fall outside the target.
    int ox = cx - text.width / 2, oy = cy - text.height / 2;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            int px = ox + x, py = oy + y;
            if (px < 0 || px >= target.width || py < 0 || py >= target.height)
                continue;
            float a = text.at(x, y, 0);
            // Moves each channel towards the colour by the coverage: a = 1 replaces the pixel, and
            // a = 0.5 lands halfway between the old value and the colour.
            target.at(px, py, 0) += (r - target.at(px, py, 0)) * a;
            target.at(px, py, 1) += (g - target.at(px, py, 1)) * a;
            target.at(px, py, 2) += (b - target.at(px, py, 2)) * a;
            if (target.channels > 3)
                target.at(px, py, 3) = std::max(target.at(px, py, 3), a);
        }
}
