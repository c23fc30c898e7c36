/*
 * Implements the deterministic painting helpers. hash01 scrambles lattice coordinates into values
 * in [0, 1), valueNoise blends the four around a point, and fbm sums octaves of that noise. blur
 * runs a sliding-sum box filter along rows and then columns three times. setRgb and addRgb touch
 * only channels 0 to 2.
 */
#include "tools/content/Paint.h"

#include <algorithm>
#include <cmath>

Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float smoothstep(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float hash01(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The top 24 bits divided by 2^24 give a value in [0, 1) that a float holds exactly.
    return float(h >> 8) / 16777216.0f;
}

float valueNoise(float x, float y, int period, uint32_t seed)
{
    float fx = std::floor(x), fy = std::floor(y);
    float tx = x - fx, ty = y - fy;
    // Negative cells are folded into 0..period-1 so the noise tiles; with period 4, cell -1
    // becomes 3.
    auto wrap = [period](float v) {
        int i = static_cast<int>(v) % period;
        return static_cast<uint32_t>(i < 0 ? i + period : i);
    };
    uint32_t x0 = wrap(fx), x1 = wrap(fx + 1), y0 = wrap(fy), y1 = wrap(fy + 1);
    float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    float a = hash01(x0, y0, seed), b = hash01(x1, y0, seed);
    float c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
    // Bilinear blend of the four corner values, weighted by the smoothed fractions sx and sy.
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fbm(float x, float y, int period, int octaves, uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed and doubles both frequency and period, so tiling is kept.
        // Dividing by total, which is 0.875 for three octaves, brings the sum back to about [0,
        // 1).
        sum += amplitude * valueNoise(x, y, period, seed + uint32_t(o) * 101u);
        total += amplitude;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
        amplitude *= 0.5f;
    }
    return sum / total;
}

namespace {

void boxPass(Image& image, int radius, bool horizontal)
{
    int length = horizontal ? image.width : image.height;
    int lines = horizontal ? image.height : image.width;
    // The line is copied first, so the running sum reads original values while pixels are
    // overwritten.
    std::vector<float> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l)
        for (int c = 0; c < image.channels; ++c) {
            auto px = [&](int i) -> float& { return horizontal ? image.at(i, l, c) : image.at(l, i, c); };
            for (int i = 0; i < length; ++i)
                line[static_cast<size_t>(i)] = px(i);
            float sum = 0.0f;
            // The window starts centred on pixel 0, with edge pixels repeated; with radius 1 that
            // is line[0] + line[0] + line[1], divided by 3.
            for (int i = -radius; i <= radius; ++i)
                sum += line[static_cast<size_t>(std::clamp(i, 0, length - 1))];
            for (int i = 0; i < length; ++i) {
                px(i) = sum / float(2 * radius + 1);
                // The window slides one step: the pixel entering at i + radius + 1 is added and
                // the one leaving at i - radius is removed, both clamped to the line.
                sum += line[static_cast<size_t>(std::min(i + radius + 1, length - 1))];
                sum -= line[static_cast<size_t>(std::max(i - radius, 0))];
            }
        }
}

}  // namespace

void blur(Image& image, int radius)
{
    if (radius < 1)
        return;
    // Three box passes in each direction approximate a Gaussian.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, radius, true);
        boxPass(image, radius, false);
    }
}

void setRgb(Image& image, int x, int y, Rgb c)
{
    image.at(x, y, 0) = c.r;
    image.at(x, y, 1) = c.g;
    image.at(x, y, 2) = c.b;
}

void addRgb(Image& image, int x, int y, Rgb c, float w)
{
    image.at(x, y, 0) += c.r * w;
    image.at(x, y, 1) += c.g * w;
    image.at(x, y, 2) += c.b * w;
}
