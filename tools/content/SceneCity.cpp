// Part two: the night city (buildings on a street grid with lit windows, the ground, the sky
// dome), its nine cameras and five rockets, and the little scene the sprite generator renders.

#include "tools/content/ShowScenes.h"

#include "scene/fbx/FbxSceneBuild.h"
#include "tools/content/CityLayout.h"
#include "tools/content/SceneHelpers.h"
#include "tools/content/ShowPlan.h"

#include <algorithm>
#include <cmath>

using namespace scenes;

namespace {

constexpr float kFloor = 3.0f;                        // storey height, units
constexpr float kTile = kFloor * tex::kWindowsPerTile;  // one facade texture tile, units

// Walls of a box building with facade coordinates running round it (u) and up it (v), and a
// roof mapped onto a bare piece of wall. The lightmap takes the facade coordinates / tiles,
// shifted by whole windows so neighbours do not repeat each other's lit windows.
void addTower(MeshBuilder& m, float w, float d, float y0, float h, float uStart, Vec2 lightmapOffset)
{
    Vec3 ring[5] = {{-w / 2, 0, d / 2}, {w / 2, 0, d / 2}, {w / 2, 0, -d / 2}, {-w / 2, 0, -d / 2}, {-w / 2, 0, d / 2}};
    float s = uStart;
    auto lm = [&](Vec2 uv) {
        return Vec2{uv.u / float(tex::kTilesPerLightmap) + lightmapOffset.u, uv.v / float(tex::kTilesPerLightmap) + lightmapOffset.v};
    };
    for (int i = 0; i < 4; ++i) {
        Vec3 a = ring[i], b = ring[i + 1];
        float length = std::hypot(b.x - a.x, b.z - a.z);
        Vec3 n = normalize(cross(b - a, {0, 1, 0}));
        Vec2 uv[4] = {{s / kTile, y0 / kTile}, {(s + length) / kTile, y0 / kTile},
                      {(s + length) / kTile, (y0 + h) / kTile}, {s / kTile, (y0 + h) / kTile}};
        Vec3 p[4] = {a + Vec3{0, y0, 0}, b + Vec3{0, y0, 0}, b + Vec3{0, y0 + h, 0}, a + Vec3{0, y0 + h, 0}};
        Corner c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = {p[k], n, uv[k], lm(uv[k])};
        m.quad(c[0], c[1], c[2], c[3]);
        s += length;
    }
    Vec2 bare{0.02f, 0.02f};
    Vec3 up{0, 1, 0};
    Corner r[4];
    for (int k = 0; k < 4; ++k)
        r[k] = {ring[k] + Vec3{0, y0 + h, 0}, up, bare, lm(bare)};
    m.quad(r[0], r[1], r[2], r[3]);
    // Closed at the bottom too, so every edge has two faces for the edge shaders.
    Corner f[4];
    for (int k = 0; k < 4; ++k)
        f[k] = {ring[k] + Vec3{0, y0, 0}, {0, -1, 0}, bare, lm(bare)};
    m.quad(f[3], f[2], f[1], f[0]);
}

}  // namespace

FbxScene cityScene()
{
    FbxScene s;
    s.comment = "Part two: the city, z-up export";
    fbxAddAnimStack(s, "Take 001");

    const int groupCounts[8] = {4, 10, 13, 7, 10, 7, 7, 7};
    int k = 0;
    for (int g = 0; g < 8; ++g)
        for (int b = 0; b < groupCounts[g]; ++b, ++k) {
            // Building k stands in block (k * 37) mod 64; the one past 64 shares the first block.
            int block = (k * 37) % 64;
            int bi = block % city::kBlocks, bj = block / city::kBlocks;
            float cx = city::blockCentre(bi), cz = city::blockCentre(bj);
            uint32_t key = uint32_t(k);
            float w = rnd(key, 1, 5, 9.0f, 18.0f), d = rnd(key, 2, 5, 9.0f, 18.0f);
            if (k == 64 || k == 0) {
                w = 9.0f;
                cx += k == 0 ? -6.0f : 6.0f;
            }
            float centrality = std::exp(-(cx * cx + cz * cz) / (90.0f * 90.0f));
            int floors = 4 + int(rnd(key, 3, 5, 0.0f, 1.0f) * (6.0f + 22.0f * centrality));
            float h = kFloor * float(floors);
            float slack = (city::kPitch - city::kStreetWidth - std::max(w, d)) / 2.0f - 1.0f;
            cx += rnd(key, 4, 5, -slack, slack);
            cz += rnd(key, 5, 5, -slack, slack);

            MeshBuilder m;
            Vec2 offset{float(int(rnd(key, 6, 5, 0, 16))) / 16.0f, float(int(rnd(key, 7, 5, 0, 16))) / 16.0f};
            addTower(m, w, d, 0.0f, h, 0.0f, offset);
            if (floors > 12) {
                // A setback crown on the tall ones.
                addTower(m, w * 0.6f, d * 0.6f, h, 2.0f * kFloor, 0.0f, {offset.u + 0.25f, offset.v});
            }
            remapAxes(m, toCorrectedModel);
            char name[16];
            std::snprintf(name, sizeof name, "bud%d_%02d", g + 1, b);
            int node = addMeshNode(s, name, m,
                                   {{std::string("facade") + char('1' + g % 4), diffusePath(tex::kFacades[g % 4]),
                                     lightmapPath(tex::kCityWindowsLm), {0.5f, 0.5f, 0.5f}}},
                                   true);
            s.nodes[static_cast<size_t>(node)].translation = {cx, 0.0, cz};
        }

    // The street grid: texture tiles one block; the lightmap covers the whole city once.
    MeshBuilder ground = grid(-city::kHalfExtent, -city::kHalfExtent, city::kHalfExtent, city::kHalfExtent, 16, 16, city::kPitch);
    for (Corner& c : ground.corners) {
        c.uv = {(c.position.x + city::kHalfExtent) / city::kPitch, (c.position.z + city::kHalfExtent) / city::kPitch};
        c.lightmapUv = {(c.position.x + city::kHalfExtent) / (2 * city::kHalfExtent),
                        (c.position.z + city::kHalfExtent) / (2 * city::kHalfExtent)};
    }
    remapAxes(ground, toZUpModel);
    addMeshNode(s, "cityGround", ground,
                {{"streets", diffusePath(tex::kStreets), lightmapPath(tex::kCityGroundLm), {0.3f, 0.3f, 0.3f}}}, true);

    // Land round the city: drawn six times larger, below the streets by more than the depth
    // precision of the closest camera (near 0.01) across the city, so the two never fight.
    MeshBuilder land = grid(-60.0f, -60.0f, 60.0f, 60.0f, 12, 12, 4.0f);
    int landNode = addMeshNode(s, "ground", land, {{"ground", diffusePath(tex::kGround), "", {0.05f, 0.07f, 0.05f}}}, false);
    s.nodes[static_cast<size_t>(landNode)].translation = {0.0, -2.0, 0.0};

    // The sky: a dome drawn five times larger, turned z-up; u round the horizon, v up to the zenith.
    MeshBuilder dome;
    {
        const int rings = 12, segments = 32;
        const float radius = 70.0f;
        auto point = [&](int r, int sg) {
            float elevation = 1.5707963f * float(r) / float(rings);
            float azimuth = 6.2831853f * float(sg % segments) / float(segments);
            Vec3 d{std::cos(elevation) * std::sin(azimuth), std::sin(elevation), std::cos(elevation) * std::cos(azimuth)};
            if (r == rings)
                d = {0, 1, 0};
            Corner c{d * radius, d * -1.0f, {float(sg) / float(segments), 0.02f + 0.96f * float(r) / float(rings)}, {}};
            c.position.y -= 4.0f;  // the horizon ring sits just below the streets
            return c;
        };
        for (int r = 0; r < rings; ++r)
            for (int sg = 0; sg < segments; ++sg) {
                // Seen from inside: wound the other way round.
                if (r == rings - 1)
                    dome.triangle(point(r, sg), point(r + 1, sg), point(r, sg + 1));
                else
                    dome.quad(point(r, sg), point(r + 1, sg), point(r + 1, sg + 1), point(r, sg + 1));
            }
        remapAxes(dome, toZUpModel);
    }
    addMeshNode(s, "skydome", dome, {{"nightsky", diffusePath(tex::kSky), "", {0.05f, 0.06f, 0.1f}}}, false);
    return s;
}

namespace {

// A rocket pointing along +y: body, nose, four fins.
MeshBuilder rocket()
{
    MeshBuilder m;
    m.append(cylinder(0.35f, 2.2f, 12, true), {});
    // The nose sits on the body's top cap; a slightly narrower base keeps both solids closed and apart.
    m.append(cone(0.34f, 0.9f, 12), translate({0, 2.2f, 0}));
    for (int f = 0; f < 4; ++f)
        m.append(box({0.3f, 0.0f, -0.03f}, {0.75f, 0.7f, 0.03f}, 1.0f), rotateY(90.0f * float(f)));
    for (Corner& c : m.corners)
        c.uv.v = std::clamp(c.position.y / 3.1f, 0.01f, 0.99f);
    // Large enough to read from the aerial cameras.
    MeshBuilder big;
    big.append(m, scaled({1.6f, 1.6f, 1.6f}));
    return big;
}

double partTime(int bar)
{
    return show::barSeconds(bar) - 24.0;
}

}  // namespace

FbxScene rocketsScene()
{
    FbxScene s;
    s.comment = "Lightwave axes: y up. Part two: cameras and rockets.";
    int layer = fbxAddAnimStack(s, "Take 001");

    // Camera k's path covers its shots (times in part time, 0 = 24 s of music).
    struct Path {
        std::vector<CameraPose> poses;
    };
    const float H = city::kHalfExtent;
    std::vector<Path> paths(9);
    auto shot = [&](int camera, double from, double to, Vec3 eye0, Vec3 eye1, Vec3 look0, Vec3 look1) {
        double mid = 0.5 * (from + to);
        Vec3 eyeMid = (eye0 + eye1) * 0.5f, lookMid = (look0 + look1) * 0.5f;
        std::vector<CameraPose>& poses = paths[static_cast<size_t>(camera)].poses;
        if (from >= 1.0)
            poses.push_back({from - 1.0, eye0 + (eye0 - eye1) * 0.1f, look0});
        poses.push_back({from, eye0, look0});
        poses.push_back({mid, eyeMid, lookMid});
        poses.push_back({to, eye1, look1});
        poses.push_back({to + 1.0, eye1 + (eye1 - eye0) * 0.1f, look1});
    };
    // The establishing view sinks over the roofs, then a glide down a street, a look up the
    // towers, the launch, the climb, and wide views of the trails.
    shot(0, partTime(17), partTime(21), {-H - 40, 110, H + 60}, {-H - 10, 70, H + 30}, {0, 10, 0}, {10, 20, -10});
    shot(1, partTime(21), partTime(25), {-H, 6, 0.5f}, {-20, 8, 0.5f}, {0, 10, 0}, {40, 14, -4});
    shot(2, partTime(25), partTime(27), {0.5f, 3, -60}, {-0.5f, 14, -40}, {0, 45, 30}, {0, 60, 50});
    // The launch seen from above the pad at (64, 0, 0), then the climb followed from behind.
    shot(3, partTime(27), partTime(29), {112, 100, 56}, {104, 92, 50}, {64, 4, 0}, {64, 10, 0});
    shot(4, partTime(29), partTime(33), {96, 70, 64}, {86, 95, 56}, {63.5f, 10, 0}, {52, 50, 0});
    shot(5, partTime(33), partTime(37), {-150, 150, -40}, {-100, 180, 110}, {0, 110, 0}, {0, 140, 0});
    shot(6, partTime(37), partTime(41), {-6, 2, 32}, {6, 2, 32}, {0, 150, -20}, {10, 170, -10});
    shot(7, partTime(41), partTime(45), {170, 120, -90}, {120, 160, -170}, {0, 120, 0}, {0, 150, 0});
    shot(8, partTime(45), partTime(49), {0, 60, 190}, {0, 230, 240}, {0, 120, 0}, {0, 200, 0});
    for (int c = 0; c < 9; ++c) {
        int node = fbxAddNode(s, "Camera_(" + std::to_string(c + 1) + ")");
        fbxAddCamera(s, node, c == 0 ? 53.0 : 60.0, c == 0 ? 0.01 : 0.2, c == 0 ? 600.0 : 400.0);
        animateCamera(s, layer, node, paths[static_cast<size_t>(c)].poses);
    }

    // Five rockets rise from the streets at 40 s of music and climb in slow arcs over the city.
    MeshBuilder mesh = rocket();
    const Vec3 pads[5] = {{-96, 0, -64}, {-32, 0, 64}, {64, 0, 0}, {96, 0, -96}, {0, 0, -96}};
    for (int r = 0; r < 5; ++r) {
        int node = addMeshNode(s, "rakieta_(" + std::to_string(r + 1) + ")", mesh,
                               {{"rocket", diffusePath(tex::kRocket), "", {0.9f, 0.9f, 0.85f}}}, false);
        Vec3 p = pads[r];
        uint32_t key = uint32_t(r);
        double launch = 16.2 + 0.35 * r;
        // Lean towards the middle of the city as they climb.
        float heading = std::atan2(-p.x, -p.z);
        float lean = rnd(key, 1, 9, 18.0f, 32.0f);
        Vec3 drift{std::sin(heading) * 70.0f, 0, std::cos(heading) * 70.0f};
        FbxNode& n = s.nodes[static_cast<size_t>(node)];
        n.translation = {p.x, p.y, p.z};
        std::vector<Key> tx, ty, tz;
        const double times[6] = {0, launch, launch + 3, launch + 8, launch + 16, 50};
        const float climb[6] = {0, 0, 12, 45, 110, 230};
        const float along[6] = {0, 0, 0.02f, 0.15f, 0.45f, 1.0f};
        for (int i = 0; i < 6; ++i) {
            tx.push_back({times[i], p.x + drift.x * along[i]});
            ty.push_back({times[i], p.y + climb[i]});
            tz.push_back({times[i], p.z + drift.z * along[i]});
        }
        animate(s, layer, node, "Lcl Translation", 0, tx);
        animate(s, layer, node, "Lcl Translation", 1, ty);
        animate(s, layer, node, "Lcl Translation", 2, tz);
        // Tip over towards the heading: about x for its z part, about z for its x part (the
        // model turns y first, then x, then z, so y is left at 0).
        float tipX = std::cos(heading), tipZ = -std::sin(heading);
        float wobble = rnd(key, 2, 9, -4.0f, 4.0f);
        animate(s, layer, node, "Lcl Rotation", 0, {{0, 0}, {launch + 2, 0}, {launch + 10, lean * 0.6f * tipX}, {50, lean * tipX + wobble}});
        animate(s, layer, node, "Lcl Rotation", 2, {{0, 0}, {launch + 2, 0}, {launch + 10, lean * 0.6f * tipZ}, {50, lean * tipZ - wobble}});
    }
    return s;
}

FbxScene particleGenScene()
{
    FbxScene s;
    s.comment = "Lightwave axes: y up. The particle sprite generator.";
    int layer = fbxAddAnimStack(s, "Take 001");

    int camera = fbxAddNode(s, "ParticleGenCamera");
    fbxAddCamera(s, camera, 60.0, 0.01, 10.0);
    s.nodes[static_cast<size_t>(camera)].translation = {0.0, 0.0, 3.0};

    // A lumpy puff of smoke, filling most of the 64 x 64 view from three units away.
    MeshBuilder puff = sphere(1.0f, 14, 24);
    for (Corner& c : puff.corners) {
        Vec3 n = normalize(c.position);
        float bump = 0.82f + 0.3f * fbm(n.x * 2.0f + 4.0f, n.y * 2.0f + n.z * 1.7f + 4.0f, 64, 3, 77);
        c.position = n * bump;
    }
    // Normals from the displaced surface, averaged per position so the puff shades smoothly.
    std::vector<Vec3> faceNormals;
    for (size_t t = 0; t + 2 < puff.corners.size(); t += 3)
        faceNormals.push_back(normalize(cross(puff.corners[t + 1].position - puff.corners[t].position,
                                              puff.corners[t + 2].position - puff.corners[t].position)));
    for (size_t i = 0; i < puff.corners.size(); ++i) {
        Vec3 sum{};
        for (size_t j = 0; j < puff.corners.size(); ++j)
            if (puff.corners[j].position.x == puff.corners[i].position.x &&
                puff.corners[j].position.y == puff.corners[i].position.y &&
                puff.corners[j].position.z == puff.corners[i].position.z)
                sum = sum + faceNormals[j / 3];
        puff.corners[i].normal = normalize(sum);
    }
    addMeshNode(s, "puff1", puff, {{"puff", "", "", {0.9f, 0.9f, 0.9f}}}, false);
    addLightNode(s, layer, {1.0f, 0.8f, 0.6f}, 100.0, {{0, -40}, {48, -30}}, {{0, -60}, {48, 40}});
    return s;
}
