#pragma once
// Small helpers shared by the scene builders: texture paths, seeded numbers, and the axis
// conversions of the y-up/z-up conventions the scene code applies per axis mode.

#include "tools/content/Paint.h"
#include "tools/content/SceneKit.h"
#include "tools/content/ShowTextures.h"

#include <string>

namespace scenes {

inline std::string diffusePath(const char* name) { return std::string("textures/") + name + ".jpg"; }
inline std::string lightmapPath(const char* name) { return std::string("textures/lightmaps/") + name; }

// A seeded number in [lo, hi).
inline float rnd(uint32_t a, uint32_t b, uint32_t seed, float lo, float hi)
{
    return lo + (hi - lo) * hash01(a, b, seed);
}

// Rewrites every position and normal by f (for meshes authored in world axes and stored in the
// axes their model matrix expects).
template <typename F>
void remapAxes(MeshBuilder& mesh, F f)
{
    for (Corner& c : mesh.corners) {
        c.position = f(c.position);
        c.normal = f(c.normal);
    }
}

// Axis mode 1, "correct" orientation: the model matrix turns (x, y, z) into (z, y, -x).
inline Vec3 toCorrectedModel(Vec3 p) { return {-p.z, p.y, p.x}; }
// Axis mode 1 without rotation curves: the model matrix turns (x, y, z) into (x, z, -y).
inline Vec3 toZUpModel(Vec3 p) { return {p.x, -p.z, p.y}; }

}  // namespace scenes
