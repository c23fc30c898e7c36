/*
 * Generates the show's textures procedurally and writes them as JPEG colour, PNG coverage and a
 * PNG look-up strip under the run's textures folder. Each generator fills an Image pixel by pixel
 * from gradients, hash01 values and fbm noise, then hands it to a Writer, which holds the root
 * path and adds the file suffixes. writeShowTextures loads the show font first, since the credits
 * plates rasterize text, then runs the generators in one && chain that stops at the first failed
 * write and ends with writeSceneTextures.
 */
#include "tools/content/ShowTextures.h"

#include "tools/content/FileOutput.h"
#include "tools/content/Image.h"
#include "tools/content/Paint.h"
#include "tools/content/SceneTextures.h"
#include "tools/content/TextRaster.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// The palette of the show.
constexpr Rgb kNight{0.02f, 0.03f, 0.07f};
constexpr Rgb kSodium{1.0f, 0.72f, 0.35f};
constexpr Rgb kAccent{1.0f, 0.45f, 0.1f};
constexpr Rgb kTeal{0.25f, 0.72f, 0.78f};
constexpr Rgb kInk{0.015f, 0.015f, 0.03f};

// Holds the output root, which ends in a slash, and turns a bare name into a path: colour as .jpg,
// coverage as a separate _alpha.png since JPEG carries no alpha, lightmaps under lightmaps/ with
// the name unchanged.
struct Writer {
    std::string root;  // runDir + "/textures/"

    bool jpeg(const std::string& name, const Image& image, int quality = 92) const
    {
        return writeJpeg(root + name + ".jpg", image, quality);
    }
    bool alpha(const std::string& name, const Image& mask) const { return writePng(root + name + "_alpha.png", mask); }
    bool exr(const std::string& name, const Image& image) const { return writeExr(root + "lightmaps/" + name, image); }
};

// Colour and coverage of a round sprite: a hot core inside a softer halo.
bool sprite(const Writer& w, const std::string& name, Rgb core, Rgb halo, float coreWidth, float haloWidth)
{
    const int size = 64;
    Image rgb(size, size, 3), mask(size, size, 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Maps pixel centres to -1..1, so r is 1 at the middle of each edge and about 1.41 in
            // the corners.
            float dx = (float(x) + 0.5f) / size * 2 - 1, dy = (float(y) + 0.5f) / size * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            // Gaussian core: with coreWidth 0.3, c is 1 at the centre and e^-1, about 0.37, at r =
            // 0.3.
            float c = std::exp(-(r / coreWidth) * (r / coreWidth));
            // The smoothstep between r = 0.85 and r = 1 fades the halo out toward the tile's
            // border.
            float h = std::exp(-(r / haloWidth) * (r / haloWidth)) * smoothstep(1.0f, 0.85f, r);
            setRgb(rgb, x, y, mix(halo, core, smoothstep(0.1f, 0.9f, c)));
            // Coverage takes the stronger of the core and three quarters of the halo, capped at 1.
            mask.at(x, y, 0) = std::min(1.0f, std::max(c, 0.75f * h));
        }
    // The alpha file is not written if the JPEG fails.
    return w.jpeg(name, rgb) && w.alpha(name, mask);
}

bool perlin(const Writer& w)
{
    Image img(256, 256, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float v = fbm(float(x) / 32.0f, float(y) / 32.0f, 8, 5, 7);
            v = smoothstep(0.2f, 0.8f, v);
            setRgb(img, x, y, {v, v, v});
        }
    return w.jpeg("perlin", img);
}

// A credits plate: colour (1), edge (2) and glow (3) layers of one word with the project name.
bool creditsPlate(const Writer& w, const Font& font, const std::string& prefix, const std::string& word)
{
    const int width = 512, height = 256;
    // A probe at 128 px with no padding measures the word; the real size scales it to 440 px of
    // the 512-px plate, so a probe 880 px wide gives size 64, and short words keep 128.
    Image probe = rasterizeText(font, word, 128.0f, 0);
    float size = std::min(128.0f, 128.0f * 440.0f / float(probe.width));
    Image title = rasterizeText(font, word, size, 24);
    Image name = rasterizeText(font, "T A R V E X", 26.0f, 8);
    Image cover(width, height, 1);
    auto place = [&](const Image& text, int cx, int cy) {
        for (int y = 0; y < text.height; ++y)
            for (int x = 0; x < text.width; ++x) {
                // Centres the text on (cx, cy), keeps the brightest coverage where glyphs overlap
                // and drops pixels off the plate.
                int px = cx - text.width / 2 + x, py = cy - text.height / 2 + y;
                if (px >= 0 && px < width && py >= 0 && py < height)
                    cover.at(px, py, 0) = std::max(cover.at(px, py, 0), text.at(x, y, 0));
            }
    };
    place(title, width / 2, 112);
    Image subtitle(width, height, 1);
    // place always draws into cover, so the empty subtitle image is swapped in to receive the name
    // and swapped back, leaving the title in cover and the name in subtitle.
    std::swap(cover, subtitle);
    place(name, width / 2, 212);
    std::swap(cover, subtitle);

    Image colour(width, height, 3), edge(width, height, 3), glow(width, height, 3);
    // A tightly blurred copy of the title feeds the edge ring, a widely blurred one the glow.
    Image halo = cover;
    blur(halo, 3);
    Image wide = cover;
    blur(wide, 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float c = cover.at(x, y, 0), s = subtitle.at(x, y, 0);
            float grain = 0.9f + 0.2f * fbm(float(x) / 16.0f, float(y) / 16.0f, 32, 3, 11);
            // The letter fill shifts from sodium toward warm white by row 180, while the
            // background darkens across the full height.
            Rgb fill = mix(kSodium, Rgb{1.0f, 0.97f, 0.9f}, float(y) / 180.0f);
            Rgb base = mix(kNight, Rgb{0.05f, 0.06f, 0.1f}, float(y) / height);
            Rgb px = mix(base, {fill.r * grain, fill.g * grain, fill.b * grain}, c);
            // The name's coverage is painted teal over the rest.
            setRgb(colour, x, y, mix(px, kTeal, s));
            // Multiplying by 1 - c keeps the ring outside the letters; the 2.5 gain saturates it
            // near glyph edges.
            float ring = std::clamp(halo.at(x, y, 0) * 2.5f, 0.0f, 1.0f) * (1.0f - c);
            setRgb(edge, x, y, mix(kInk, Rgb{0.8f, 0.95f, 1.0f}, std::max(ring, 0.6f * s)));
            float g = std::clamp(wide.at(x, y, 0) * 1.8f, 0.0f, 1.0f);
            setRgb(glow, x, y, mix(kInk, kAccent, g));
        }
    // Files are the prefix plus 1, 2 and 3, e.g. c1, c2, c3 for CODE.
    return w.jpeg(prefix + "1", colour) && w.jpeg(prefix + "2", edge) && w.jpeg(prefix + "3", glow);
}

// The mask drawn over every part: letterbox bars and a soft vignette; the second frame adds grain.
bool masks(const Writer& w)
{
    const int width = 1280, height = 720, bar = 56;
    for (int frame = 0; frame < 2; ++frame) {
        Image rgb(width, height, 3), alpha(width, height, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The 0.8 and 1.1 weights make the vignette wider than tall.
                float dx = (float(x) / width - 0.5f) * 2.0f, dy = (float(y) / height - 0.5f) * 2.0f;
                float d = std::sqrt(dx * dx * 0.8f + dy * dy * 1.1f);
                float a = smoothstep(0.55f, 1.45f, d) * 0.8f;
                // Pixels from the nearer top or bottom edge, minus the 56-pixel bar: negative
                // inside a bar, -56 at row 0, 0 at rows 56 and 663.
                float edgeDistance = float(std::min(y, height - 1 - y) - bar);
                // The bars become opaque, with a three-pixel transition at their inner edges.
                a = std::max(a, smoothstep(1.5f, -1.5f, edgeDistance));
                Rgb c{0.0f, 0.0f, 0.0f};
                if (frame == 1 && edgeDistance > 0) {
                    float grain = hash01(uint32_t(x), uint32_t(y), 99);
                    float ga = 0.07f * hash01(uint32_t(x), uint32_t(y), 123);
                    // Lays the grain over the vignette with the over operator; the colour is
                    // divided by the combined alpha because the vignette beneath is black: with a
                    // = 0.5 and ga = 0.05, total is 0.525 and the grain keeps about 0.095 of its
                    // value.
                    float total = a + ga * (1.0f - a);
                    c = {grain * ga / total, grain * ga / total, grain * 0.95f * ga / total};
                    a = total;
                }
                setRgb(rgb, x, y, c);
                alpha.at(x, y, 0) = a;
            }
        // Writes overlays/mask0 and overlays/mask1, each a JPEG plus its _alpha PNG; the first
        // failure ends the loop.
        std::string name = "overlays/mask" + std::to_string(frame);
        if (!w.jpeg(name, rgb) || !w.alpha(name, alpha))
            return false;
    }
    return true;
}

// Soft coloured discs, like out-of-focus lights.
void bokeh(Image& img, int count, uint32_t seed, float minRadius, float maxRadius, float yFrom, float yTo)
{
    const Rgb colours[3] = {kSodium, kAccent, kTeal};
    for (int i = 0; i < count; ++i) {
        // Position, radius, strength and colour each come from hash01 with the disc index and a
        // distinct second argument, so a seed always yields the same layout.
        float cx = hash01(uint32_t(i), 1, seed) * float(img.width);
        float cy = (yFrom + (yTo - yFrom) * hash01(uint32_t(i), 2, seed)) * float(img.height);
        float r = minRadius + (maxRadius - minRadius) * hash01(uint32_t(i), 3, seed);
        float strength = 0.12f + 0.3f * hash01(uint32_t(i), 4, seed);
        // The 2.99 factor keeps the index within 0..2 for hash values up to 1.
        Rgb c = colours[int(hash01(uint32_t(i), 5, seed) * 2.99f)];
        // The box is padded 2 pixels past the radius and clipped to the image.
        int x0 = std::max(0, int(cx - r - 2)), x1 = std::min(img.width - 1, int(cx + r + 2));
        int y0 = std::max(0, int(cy - r - 2)), y1 = std::min(img.height - 1, int(cy + r + 2));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                float d = std::hypot(float(x) - cx, float(y) - cy);
                // Full inside r - 2.5 and gone at r; the second factor brightens the rim, from 0.8
                // at the centre to 1.0 at the edge.
                float disc = smoothstep(r, r - 2.5f, d) * (0.8f + 0.2f * d / r);
                addRgb(img, x, y, c, disc * strength);
            }
    }
}

// Part three's backdrop: a dark room with warm lights out of focus behind the pistol.
bool pistolBackdrop(const Writer& w)
{
    const int width = 1280, height = 720;
    Image img(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float t = float(y) / height;
            Rgb c = mix(Rgb{0.03f, 0.04f, 0.09f}, Rgb{0.11f, 0.065f, 0.04f}, t);
            // A sodium glow band centred at 62% of the height, a Gaussian of width 0.12 and peak
            // 0.12.
            float band = std::exp(-std::pow((t - 0.62f) / 0.12f, 2.0f)) * 0.12f;
            float haze = fbm(float(x) / 160.0f, float(y) / 160.0f, 16, 4, 31) * 0.06f;
            addRgb(img, x, y, kSodium, band + haze);
            img.at(x, y, 0) += c.r;
            img.at(x, y, 1) += c.g;
            img.at(x, y, 2) += c.b;
        }
    // Large discs come before the blur and are softened by it; the small ones come after and stay
    // crisper.
    bokeh(img, 46, 5, 14.0f, 70.0f, 0.25f, 0.8f);
    blur(img, 2);
    bokeh(img, 20, 6, 6.0f, 16.0f, 0.35f, 0.7f);
    return w.jpeg("overlays/test0", img);
}

// Height of building k of a skyline layer at column x.
float skyline(int x, int seed, int minWidth, int maxWidth, float minHeight, float maxHeight, int* buildingIndex)
{
    // Walks the buildings from column 0, adding widths until one covers x, so each call costs time
    // in proportion to x.
    int position = 0, k = 0;
    while (true) {
        // With widths 30..70 and a hash of 0.5 a building is 50 pixels wide.
        int width = minWidth + int(hash01(uint32_t(k), 7, uint32_t(seed)) * float(maxWidth - minWidth));
        if (x < position + width) {
            *buildingIndex = k;
            // The 1.6 power pushes most buildings toward the low end of the height range.
            return minHeight + (maxHeight - minHeight) * std::pow(hash01(uint32_t(k), 8, uint32_t(seed)), 1.6f);
        }
        position += width;
        ++k;
    }
}

// Part five's picture: a painted night skyline over water, the moon behind thin cloud.
bool nightSkyline(const Writer& w)
{
    const int width = 1280, height = 720, horizon = 540;
    Image img(width, height, 3);
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < width; ++x) {
            float t = float(y) / horizon;
            Rgb c = mix(Rgb{0.015f, 0.025f, 0.08f}, Rgb{0.09f, 0.17f, 0.27f}, std::pow(t, 1.5f));
            c = mix(c, Rgb{0.42f, 0.24f, 0.13f}, smoothstep(0.7f, 1.0f, t) * 0.7f);
            float cloud = fbm(float(x) / 260.0f, float(y) / 60.0f, 8, 5, 41);
            c = mix(c, Rgb{0.16f, 0.19f, 0.28f}, smoothstep(0.5f, 0.8f, cloud) * 0.5f * (1.0f - t));
            setRgb(img, x, y, c);
            float star = hash01(uint32_t(x), uint32_t(y), 17);
            // Only pixels whose hash exceeds 0.9975 become stars, none in the lowest quarter of
            // the sky; brightness is the excess times 400, so at most 1, dimmed toward the
            // horizon.
            if (star > 0.9975f && t < 0.75f)
                addRgb(img, x, y, {0.9f, 0.92f, 1.0f}, (star - 0.9975f) * 400.0f * (1.0f - t));
        }
    // The moon with its halo.
    const float mx = 980, my = 150, mr = 40;
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < width; ++x) {
            float d = std::hypot(float(x) - mx, float(y) - my);
            float disc = smoothstep(mr + 1.0f, mr - 1.0f, d);
            float craters = 0.85f + 0.15f * fbm(float(x) / 9.0f, float(y) / 9.0f, 64, 3, 3);
            Rgb moon{0.95f * craters, 0.92f * craters, 0.82f * craters};
            Rgb c{img.at(x, y, 0), img.at(x, y, 1), img.at(x, y, 2)};
            c = mix(c, moon, disc);
            setRgb(img, x, y, c);
            // The halo adds a quarter of the grey-blue times exp(-d/90), about 0.09 at 90 pixels,
            // held back inside the disc by 1 - disc.
            addRgb(img, x, y, {0.5f, 0.55f, 0.6f}, 0.25f * std::exp(-d / 90.0f) * (1.0f - disc));
        }
    // Three layers of buildings, far to near: paler and lower far away, near ones black with lit windows.
    struct Layer {
        Rgb colour;
        int minW, maxW;
        float minH, maxH;
        float lit;
        int seed;
    };
    const Layer layers[3] = {{{0.08f, 0.12f, 0.2f}, 30, 70, 40, 150, 0.08f, 1},
                             {{0.035f, 0.045f, 0.09f}, 40, 90, 60, 260, 0.22f, 2},
                             {{0.012f, 0.012f, 0.025f}, 50, 120, 30, 200, 0.3f, 3}};
    // Layers go far to near, so nearer buildings cover farther ones.
    for (const Layer& layer : layers)
        for (int x = 0; x < width; ++x) {
            int k = 0;
            // The 37-pixel shift per seed moves each layer's building boundaries apart.
            float h = skyline(x + 37 * layer.seed, layer.seed, layer.minW, layer.maxW, layer.minH, layer.maxH, &k);
            for (int y = std::max(0, horizon - int(h)); y < horizon; ++y) {
                Rgb c = layer.colour;
                // Windows on a grid of 6 x 9 pixels, some lit sodium, a few cool.
                int wx = (x + 37 * layer.seed) % 6, wy = (horizon - y) % 9;
                // A window is the last 4 of each 6 columns and rows 3 to 6 of each 9; the lowest
                // 12 rows stay dark.
                if (wx >= 2 && wy >= 3 && wy <= 6 && horizon - y > 12) {
                    // Hashing the window cell rather than the pixel lights each window as a whole;
                    // under a tenth of the lit fraction it turns cool blue.
                    float lit = hash01(uint32_t((x + 37 * layer.seed) / 6), uint32_t((horizon - y) / 9), uint32_t(layer.seed));
                    if (lit < layer.lit)
                        c = lit < layer.lit * 0.1f ? Rgb{0.5f, 0.7f, 0.9f} : mix(kSodium, kAccent, lit / layer.lit * 0.4f);
                }
                setRgb(img, x, y, c);
            }
            // A red warning light on the tallest roofs.
            if (h > layer.maxH * 0.8f && (x + 37 * layer.seed) % 97 == 0)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        // The light is a 5 x 5 patch 4 pixels above the roof, clamped to the
                        // image.
                        int px = std::clamp(x + dx, 0, width - 1), py = std::clamp(horizon - int(h) - 4 + dy, 0, height - 1);
                        addRgb(img, px, py, {1.0f, 0.15f, 0.1f}, std::exp(-float(dx * dx + dy * dy) / 2.0f));
                    }
        }
    // Water: the scene mirrored, darkened and broken by ripples.
    for (int y = horizon; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float depth = float(y - horizon) / float(height - horizon);
            // The sideways shift grows to four times its size at the horizon by the bottom,
            // breaking the lower reflection more.
            int ripple = int(6.0f * (fbm(float(x) / 40.0f, float(y) / 3.0f, 32, 3, 55) - 0.5f) * (1.0f + 3.0f * depth));
            int sx = std::clamp(x + ripple, 0, width - 1);
            // Mirrors about the horizon: row 540 reads 539, row 541 reads 538; only rows above the
            // horizon are read, which this loop never writes.
            int sy = std::clamp(2 * horizon - y - 1, 0, horizon - 1);
            // Reflections keep 45% at the horizon and 18% at the bottom, blue a little more.
            float dim = 0.45f * (1.0f - 0.6f * depth);
            Rgb c{img.at(sx, sy, 0) * dim, img.at(sx, sy, 1) * dim, img.at(sx, sy, 2) * dim * 1.1f};
            setRgb(img, x, y, mix(c, Rgb{0.01f, 0.015f, 0.03f}, depth * 0.5f));
        }
    // Blurring before the grain keeps the grain sharp.
    blur(img, 1);
    // Paint texture: a fine grain over everything.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float g = (hash01(uint32_t(x), uint32_t(y), 77) - 0.5f) * 0.025f;
            addRgb(img, x, y, {1, 1, 1}, g);
        }
    return w.jpeg("overlays/partFive0", img, 94);
}

// The grade of the tone-mapping pass: a 16x16x16 cube laid out as 16 slices side by side,
// slice z at columns 16z..16z+15, red along x, green down the rows. Shadows lean teal,
// highlights warm, with a gentle S-curve; mid-greys stay put.
bool lookUpStrip(const std::string& root)
{
    Image strip(256, 16, 3);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                float r = float(x) / 15.0f, g = float(y) / 15.0f, b = float(z) / 15.0f;
                // Rec. 709 luma weights.
                float l = 0.2126f * r + 0.7152f * g + 0.0722f * b;
                float shadow = (1.0f - l) * (1.0f - l) * 0.6f, highlight = l * l * 0.6f;
                // The S-curve keeps 0, 0.5 and 1 fixed: 0.25 maps to about 0.234 and 0.75 to about
                // 0.766.
                auto curve = [](float v) { return v + 0.35f * v * (1.0f - v) * (v - 0.5f); };
                float rr = curve(r) - 0.05f * shadow + 0.06f * highlight;
                float gg = curve(g) + 0.02f * shadow + 0.015f * highlight;
                float bb = curve(b) + 0.06f * shadow - 0.06f * highlight;
                // Clamping keeps the tints from pushing a channel outside 0..1.
                setRgb(strip, 16 * z + x, y, {std::clamp(rr, 0.0f, 1.0f), std::clamp(gg, 0.0f, 1.0f), std::clamp(bb, 0.0f, 1.0f)});
            }
    // Written as PNG straight under the root, not through Writer's suffixes.
    return writePng(root + "color_lut_one.png", strip);
}

}  // namespace

bool writeShowTextures(const std::string& runDir)
{
    // Without the font the credits plates cannot be drawn, so nothing is written.
    Font font = loadFont(kShowFontPath);
    if (!font.valid)
        return reportFailure(std::string("cannot read the font ") + kShowFontPath);
    Writer w{runDir + "/textures/"};
    return sprite(w, "particle", {1.0f, 0.95f, 0.85f}, kSodium, 0.3f, 0.75f) &&
           sprite(w, "spark", {1.0f, 0.95f, 0.7f}, kAccent, 0.18f, 0.6f) &&
           sprite(w, "sprite", {0.9f, 0.95f, 1.0f}, kTeal, 0.25f, 0.7f) && perlin(w) &&
           creditsPlate(w, font, "c", "CODE") && creditsPlate(w, font, "g", "GRAPHICS") &&
           creditsPlate(w, font, "m", "MUSIC") && creditsPlate(w, font, "mi", "THANKS") && masks(w) &&
           pistolBackdrop(w) && nightSkyline(w) && lookUpStrip(w.root) && writeSceneTextures(w.root);
}
