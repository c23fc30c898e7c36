#pragma once
// Painting helpers for the generator's images: seeded value noise, blurs, soft shapes and
// colour arithmetic. All deterministic: the same calls paint the same pixels.

#include "tools/content/Image.h"

#include <cstdint>

struct Rgb {
    float r, g, b;
};

// Linear mix of two colours.
Rgb mix(Rgb a, Rgb b, float t);
// Hermite step between edge0 and edge1.
float smoothstep(float edge0, float edge1, float x);
// Integer hash to [0, 1).
float hash01(uint32_t x, uint32_t y, uint32_t seed);
// Smooth value noise in [0, 1) with period `period` cells (tiles when sampled over the period).
float valueNoise(float x, float y, int period, uint32_t seed);
// Fractal sum of octaves of valueNoise, in about [0, 1).
float fbm(float x, float y, int period, int octaves, uint32_t seed);
// Box blur run three times (close to a Gaussian) of every channel, radius in pixels.
void blur(Image& image, int radius);
// Sets pixel colour channels 0..2 (and keeps any others).
void setRgb(Image& image, int x, int y, Rgb c);
// Adds a colour weighted by w to channels 0..2.
void addRgb(Image& image, int x, int y, Rgb c, float w);
