#include "tools/content/SceneTextures.h"

#include "tools/content/CityLayout.h"
#include "tools/content/Image.h"
#include "tools/content/Paint.h"
#include "tools/content/ShowTextures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr Rgb kSodium{1.0f, 0.72f, 0.35f};
constexpr Rgb kAccent{1.0f, 0.45f, 0.1f};

bool jpeg(const std::string& root, const std::string& name, const Image& img)
{
    return writeJpeg(root + name + ".jpg", img, 90);
}

// Fills an image from a function of (u, v) with v = 0 at the bottom row, as the meshes' UVs count.
template <typename F>
Image paint(int width, int height, F colourAt)
{
    Image img(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float u = (float(x) + 0.5f) / float(width), v = 1.0f - (float(y) + 0.5f) / float(height);
            setRgb(img, x, y, colourAt(u, v, x, y));
        }
    return img;
}

Rgb scale(Rgb c, float s)
{
    return {c.r * s, c.g * s, c.b * s};
}

// Inside a window of the facade grid: the window occupies the middle of its cell.
bool inWindow(float u, float v, int windows, float* cellU = nullptr, float* cellV = nullptr)
{
    float cu = u * float(windows), cv = v * float(windows);
    float fu = cu - std::floor(cu), fv = cv - std::floor(cv);
    if (cellU)
        *cellU = std::floor(cu);
    if (cellV)
        *cellV = std::floor(cv);
    return fu > 0.22f && fu < 0.78f && fv > 0.25f && fv < 0.8f;
}

bool facades(const std::string& root)
{
    const Rgb walls[4] = {{0.42f, 0.44f, 0.5f}, {0.42f, 0.25f, 0.2f}, {0.55f, 0.5f, 0.4f}, {0.2f, 0.24f, 0.3f}};
    for (int f = 0; f < 4; ++f) {
        Image img = paint(256, 256, [&](float u, float v, int x, int y) {
            float n = fbm(float(x) / 16.0f, float(y) / 16.0f, 16, 4, uint32_t(f + 1));
            Rgb wall = scale(walls[f], 0.8f + 0.35f * n);
            // Floor slabs between the window rows.
            float fv = v * tex::kWindowsPerTile - std::floor(v * tex::kWindowsPerTile);
            if (fv < 0.08f)
                wall = scale(wall, 0.7f);
            if (inWindow(u, v, tex::kWindowsPerTile))
                return mix(Rgb{0.5f, 0.47f, 0.4f}, Rgb{0.35f, 0.4f, 0.45f}, n);
            return wall;
        });
        if (!jpeg(root, tex::kFacades[f], img))
            return false;
    }
    return true;
}

// The light on a facade between its lit windows: moonlight on the walls, a little in the dark
// windows.
struct FacadeNight {
    Rgb walls;
    Rgb darkWindows;
};
// The city seen from the air in part two: walls catch the moon and the street lamps.
constexpr FacadeNight kCityNight{{0.2f, 0.23f, 0.32f}, {0.12f, 0.13f, 0.18f}};
// The finale's towers at street level behind the robot: deep night, so the lit windows and the
// ring carry the picture.
constexpr FacadeNight kFinaleNight{{0.07f, 0.08f, 0.13f}, {0.035f, 0.04f, 0.06f}};

// Window light of a facade: tiles of windows, each lit or dark; lightmap UV = facade UV / tiles.
Image windowLightmap(int size, uint32_t seed, float litShare, float brightness, const FacadeNight& night)
{
    int windows = tex::kWindowsPerTile * tex::kTilesPerLightmap;
    return paint(size, size, [&](float u, float v, int, int) {
        float cu, cv;
        if (!inWindow(u, v, windows, &cu, &cv))
            return night.walls;
        float h = hash01(uint32_t(cu), uint32_t(cv), seed);
        if (h < litShare * 0.08f)
            return Rgb{0.8f * brightness * 0.5f, 1.1f * brightness * 0.5f, 1.8f * brightness * 0.5f};
        if (h < litShare) {
            float k = 0.7f + 0.6f * hash01(uint32_t(cu), uint32_t(cv), seed + 1);
            return scale(Rgb{2.6f, 1.8f, 0.9f}, k * brightness);
        }
        return night.darkWindows;
    });
}

// The streets' pools of lamp light over the whole city floor; lightmap UV = (x, z) over the city.
Image cityGroundLightmap()
{
    const int size = 1024;
    return paint(size, size, [&](float u, float v, int, int) {
        float x = -city::kHalfExtent + 2.0f * city::kHalfExtent * u;
        float z = -city::kHalfExtent + 2.0f * city::kHalfExtent * v;
        Rgb light{0.16f, 0.18f, 0.26f};
        // Nearest street line along each axis, nearest lamp along it.
        auto nearest = [](float p, float pitch) { return std::round(p / pitch) * pitch; };
        float sx = nearest(x + city::kHalfExtent, city::kPitch) - city::kHalfExtent;
        float sz = nearest(z + city::kHalfExtent, city::kPitch) - city::kHalfExtent;
        float lampZ = nearest(z, city::kLampSpacing), lampX = nearest(x, city::kLampSpacing);
        float d1 = std::hypot(x - sx, z - lampZ), d2 = std::hypot(z - sz, x - lampX);
        float pool = std::exp(-std::pow(d1 / city::kLampRadius, 2.0f)) + std::exp(-std::pow(d2 / city::kLampRadius, 2.0f));
        light.r += 2.4f * pool;
        light.g += 1.6f * pool;
        light.b += 0.7f * pool;
        return light;
    });
}

// The finale's plaza (lightmap UV = 0.5 + (x, z - robot z) / 400, symmetric about the robot so
// either reading of v puts the same light under it): moonlit stone, the ring's warm light pooled
// round the robot's feet, and faint sodium lamps at every other street crossing.
Image finaleGroundLightmap()
{
    const int size = 512;
    return paint(size, size, [&](float u, float v, int, int) {
        float x = (u - 0.5f) * 400.0f, z = (v - 0.5f) * 400.0f;
        Rgb light{0.03f, 0.04f, 0.075f};
        float ring = std::exp(-(x * x + z * z) / (30.0f * 30.0f));
        light = {light.r + 0.55f * ring, light.g + 0.32f * ring, light.b + 0.12f * ring};
        // Crossings every 64 units, on the streets of the plaza's texture (a street every 32).
        float cx = std::round((x - 32.0f) / 64.0f) * 64.0f + 32.0f, cz = std::round((z - 32.0f) / 64.0f) * 64.0f + 32.0f;
        float lamp = std::exp(-((x - cx) * (x - cx) + (z - cz) * (z - cz)) / (7.0f * 7.0f));
        return Rgb{light.r + 0.34f * lamp, light.g + 0.24f * lamp, light.b + 0.1f * lamp};
    });
}

bool writeLightmaps(const std::string& root)
{
    std::string dir = root + "lightmaps/";
    Image ring = paint(64, 64, [](float u, float, int, int) {
        float k = 0.85f + 0.15f * std::sin(u * 2.0f * kPi * 3.0f);
        return Rgb{3.2f * k, 1.5f * k, 0.45f * k};
    });
    // The robot's light by how squarely a face turns to the ring's glow (u: -1 away .. 1 towards)
    // and its height (v: the top of the robot is the top row). The warm key falls into four hard
    // bands so the faces read as cel-shaded metal; faces turned away keep only cool moonlight.
    // The key is kept low: the shading adds part of the baked light on top of the metal's own
    // colour, so a brighter key would turn the dark plates pale.
    Image robot = paint(256, 256, [](float u, float v, int x, int y) {
        float facing = std::clamp((u - 0.5f) / 0.48f, -1.0f, 1.0f);
        float height = v;
        float n = fbm(float(x) / 32.0f, float(y) / 32.0f, 8, 3, 5);
        float band = facing < 0.0f ? 0.0f : facing < 0.25f ? 0.12f : facing < 0.45f ? 0.3f : 0.6f;
        float near = 0.45f + 0.55f * height * height;
        Rgb warm = scale(Rgb{1.0f, 0.62f, 0.32f}, band * near);
        Rgb moon = scale(Rgb{0.05f, 0.07f, 0.13f}, 1.0f + std::max(-facing, 0.0f));
        Rgb c{warm.r + moon.r, warm.g + moon.g, warm.b + moon.b};
        return scale(c, 0.92f + 0.16f * n);
    });
    return writeExr(dir + tex::kCityWindowsLm, windowLightmap(512, 3, 0.38f, 1.0f, kCityNight)) &&
           writeExr(dir + tex::kCityGroundLm, cityGroundLightmap()) && writeExr(dir + tex::kRobotLm, robot) &&
           writeExr(dir + tex::kRingLm, ring) &&
           writeExr(dir + tex::kTowerLm, windowLightmap(512, 9, 0.3f, 0.55f, kFinaleNight)) &&
           writeExr(dir + tex::kGlowLm, windowLightmap(256, 13, 0.45f, 0.7f, kFinaleNight)) &&
           writeExr(dir + tex::kFinaleGroundLm, finaleGroundLightmap());
}

}  // namespace

bool writeSceneTextures(const std::string& root)
{
    Image paper = paint(256, 256, [](float u, float v, int x, int y) {
        float fibre = fbm(float(x) / 4.0f, float(y) / 24.0f, 64, 3, 21);
        Rgb c = scale(Rgb{0.93f, 0.9f, 0.83f}, 0.93f + 0.1f * fibre);
        if (std::fmod(v * 256.0f, 22.0f) < 1.2f && v < 0.9f)
            c = mix(c, Rgb{0.45f, 0.6f, 0.8f}, 0.6f);
        if (std::fabs(u - 0.15f) < 0.004f)
            c = mix(c, Rgb{0.85f, 0.3f, 0.3f}, 0.7f);
        return c;
    });
    Image floor = paint(512, 512, [](float u, float, int x, int y) {
        int plank = int(u * 8.0f);
        float shade = 0.75f + 0.5f * hash01(uint32_t(plank), 0, 4);
        float grain = fbm(float(x) / 3.0f, float(y) / 60.0f, 128, 4, uint32_t(plank + 9));
        Rgb c = scale(Rgb{0.28f, 0.17f, 0.1f}, shade * (0.7f + 0.6f * grain));
        float fu = u * 8.0f - float(plank);
        if (fu < 0.02f || fu > 0.98f)
            c = scale(c, 0.3f);
        return c;
    });
    Image rocket = paint(128, 128, [](float u, float v, int x, int y) {
        float n = fbm(float(x) / 8.0f, float(y) / 8.0f, 16, 2, 8);
        Rgb c = scale(Rgb{0.85f, 0.85f, 0.82f}, 0.9f + 0.15f * n);
        if (v > 0.78f || (v > 0.45f && v < 0.52f))
            c = kAccent;
        if (std::fmod(u * 8.0f, 1.0f) < 0.03f || std::fmod(v * 10.0f, 1.0f) < 0.02f)
            c = scale(c, 0.6f);
        return c;
    });
    Image streets = paint(256, 256, [](float u, float v, int x, int y) {
        float n = fbm(float(x) / 8.0f, float(y) / 8.0f, 32, 3, 12);
        float street = city::kStreetWidth / 2.0f / city::kPitch;
        bool onStreetU = u < street || u > 1.0f - street, onStreetV = v < street || v > 1.0f - street;
        if (onStreetU || onStreetV) {
            Rgb asphalt = scale(Rgb{0.13f, 0.13f, 0.14f}, 0.8f + 0.4f * n);
            // Dashed centre lines on the tile edges, kept off the crossings.
            bool dashU = onStreetU && !onStreetV && (u < 0.008f || u > 0.992f) && std::fmod(v * 8.0f, 1.0f) < 0.5f;
            bool dashV = onStreetV && !onStreetU && (v < 0.008f || v > 0.992f) && std::fmod(u * 8.0f, 1.0f) < 0.5f;
            return dashU || dashV ? Rgb{0.75f, 0.65f, 0.35f} : asphalt;
        }
        Rgb pavement = scale(Rgb{0.36f, 0.36f, 0.38f}, 0.85f + 0.3f * n);
        if (std::fmod(u * 24.0f, 1.0f) < 0.06f || std::fmod(v * 24.0f, 1.0f) < 0.06f)
            pavement = scale(pavement, 0.8f);
        return pavement;
    });
    Image ground = paint(256, 256, [](float, float, int x, int y) {
        float n = fbm(float(x) / 16.0f, float(y) / 16.0f, 16, 5, 14);
        return mix(Rgb{0.03f, 0.04f, 0.04f}, Rgb{0.09f, 0.11f, 0.08f}, n);
    });
    // The sky dome: u around, v from the horizon (0) to the zenith (1).
    Image sky = paint(1024, 512, [](float u, float v, int x, int y) {
        Rgb c = mix(Rgb{0.16f, 0.13f, 0.16f}, Rgb{0.05f, 0.08f, 0.16f}, smoothstep(0.0f, 0.25f, v));
        c = mix(c, Rgb{0.01f, 0.015f, 0.05f}, smoothstep(0.2f, 0.9f, v));
        float band = std::exp(-std::pow((v - 0.55f - 0.15f * std::sin(u * 2.0f * kPi)) / 0.08f, 2.0f));
        float dust = fbm(float(x) / 40.0f, float(y) / 40.0f, 32, 4, 19);
        c = mix(c, Rgb{0.2f, 0.22f, 0.3f}, band * dust * 0.6f);
        float star = hash01(uint32_t(x), uint32_t(y), 23);
        if (star > 0.996f && v > 0.12f)
            c = mix(c, Rgb{0.95f, 0.95f, 1.0f}, (star - 0.996f) * 250.0f);
        return c;
    });
    Image gunmetal = paint(256, 256, [](float u, float v, int x, int y) {
        float brushed = fbm(float(x) / 40.0f, float(y) / 1.5f, 8, 3, 30);
        Rgb c = scale(Rgb{0.2f, 0.21f, 0.24f}, 0.8f + 0.4f * brushed);
        // Grip checkering on the lower half, a groove line across the slide.
        if (v < 0.4f && (int(u * 64.0f) + int(v * 64.0f)) % 2 == 0)
            c = scale(c, 0.75f);
        if (std::fabs(v - 0.72f) < 0.006f)
            c = scale(c, 0.4f);
        return c;
    });
    Image flash = paint(128, 128, [](float u, float v, int, int) {
        float dx = u * 2 - 1, dy = v * 2 - 1, r = std::hypot(dx, dy);
        return mix(kAccent, Rgb{1.0f, 0.95f, 0.75f}, std::exp(-r * r * 12.0f));
    });
    Image flashMask(128, 128, 1);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = (float(x) + 0.5f) / 64 - 1, dy = (float(y) + 0.5f) / 64 - 1;
            float r = std::hypot(dx, dy), a = std::atan2(dy, dx);
            float rays = std::pow(std::fabs(std::cos(a * 3.0f)), 12.0f) * std::exp(-r * 2.5f);
            float core = std::exp(-r * r * 10.0f);
            flashMask.at(x, y, 0) = std::min(1.0f, core + rays) * smoothstep(1.0f, 0.9f, r);
        }
    Image stage = paint(256, 256, [](float u, float v, int x, int y) {
        float n = fbm(float(x) / 16.0f, float(y) / 16.0f, 16, 3, 40);
        Rgb c = scale(Rgb{0.06f, 0.07f, 0.09f}, 0.8f + 0.4f * n);
        float gu = std::fmod(u * 8.0f, 1.0f), gv = std::fmod(v * 8.0f, 1.0f);
        if (gu < 0.03f || gv < 0.03f)
            c = Rgb{0.2f, 0.5f, 0.55f};
        return c;
    });
    // Dark blued gunmetal plates: the lightmap's bands and the edges must show on it.
    Image robot = paint(256, 256, [](float u, float v, int x, int y) {
        float n = fbm(float(x) / 12.0f, float(y) / 12.0f, 32, 3, 50);
        Rgb c = scale(Rgb{0.2f, 0.22f, 0.26f}, 0.85f + 0.25f * n);
        float pu = std::fmod(u * 4.0f, 1.0f), pv = std::fmod(v * 4.0f, 1.0f);
        if (pu < 0.02f || pv < 0.02f)
            c = scale(c, 0.45f);
        // Rivets at the panel corners.
        float ru = std::fmod(u * 4.0f + 0.06f, 1.0f), rv = std::fmod(v * 4.0f + 0.06f, 1.0f);
        if (ru < 0.05f && rv < 0.05f)
            c = scale(c, 1.6f);
        return c;
    });
    Image ring = paint(128, 128, [](float, float v, int, int) {
        return mix(kAccent, Rgb{1.0f, 0.9f, 0.6f}, std::exp(-std::pow((v - 0.5f) / 0.18f, 2.0f)));
    });
    Image tower = paint(256, 256, [](float u, float v, int x, int y) {
        float n = fbm(float(x) / 16.0f, float(y) / 16.0f, 16, 3, 60);
        if (inWindow(u, v, tex::kWindowsPerTile))
            return mix(Rgb{0.45f, 0.45f, 0.42f}, Rgb{0.3f, 0.35f, 0.42f}, n);
        return scale(Rgb{0.2f, 0.22f, 0.27f}, 0.8f + 0.4f * n);
    });
    Image glowWindows = paint(256, 256, [](float u, float v, int, int) {
        if (inWindow(u, v, tex::kWindowsPerTile))
            return Rgb{0.75f, 0.62f, 0.45f};
        return Rgb{0.12f, 0.13f, 0.17f};
    });
    // The lanterns are drawn unlit, so their brass is as dark as night makes it.
    Image brass = paint(128, 128, [](float, float, int x, int y) {
        float n = fbm(float(x) / 10.0f, float(y) / 10.0f, 16, 3, 70);
        return scale(Rgb{0.42f, 0.3f, 0.13f}, 0.75f + 0.4f * n);
    });
    Image plate = paint(128, 128, [](float, float, int x, int y) {
        float n = fbm(float(x) / 10.0f, float(y) / 10.0f, 16, 3, 80);
        return scale(Rgb{0.1f, 0.11f, 0.14f}, 0.8f + 0.4f * n);
    });
    return jpeg(root, tex::kPaper, paper) && jpeg(root, tex::kFloor, floor) && jpeg(root, tex::kRocket, rocket) &&
           facades(root) && jpeg(root, tex::kStreets, streets) && jpeg(root, tex::kGround, ground) &&
           jpeg(root, tex::kSky, sky) && jpeg(root, tex::kGunmetal, gunmetal) && jpeg(root, tex::kFlash, flash) &&
           writePng(root + tex::kFlash + "_alpha.png", flashMask) && jpeg(root, tex::kStage, stage) &&
           jpeg(root, tex::kRobot, robot) && jpeg(root, tex::kRing, ring) && jpeg(root, tex::kTower, tower) &&
           jpeg(root, tex::kGlowWindows, glowWindows) && jpeg(root, tex::kBrass, brass) &&
           jpeg(root, tex::kPlate, plate) && writeLightmaps(root);
}
