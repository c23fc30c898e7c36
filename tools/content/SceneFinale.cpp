// Part six: a robot holds a glowing ring overhead; towers stand behind; two strands hang from
// the ring's sides (their anchors are fixed by the show) down to swinging end pieces, from
// which the spark fountains rise. Six cameras.

#include "tools/content/ShowScenes.h"

#include "scene/fbx/FbxSceneBuild.h"
#include "tools/content/SceneHelpers.h"
#include "tools/content/ShowPlan.h"

#include <algorithm>
#include <cmath>

using namespace scenes;

namespace {

// Where the strands hang from (fixed by the show) and so where the ring passes.
constexpr Vec3 kAnchorOne{21.0f, 52.74f, -3.6f};
constexpr Vec3 kAnchorTwo{-20.77f, 52.74f, -3.6f};
constexpr Vec3 kRingCentre{0.115f, 52.74f, -3.6f};
constexpr float kRingRadius = 20.885f;

// Lightmap coordinates of the robot: u is how squarely a point's face turns to the key light
// (the ring's glow, above the robot, in front and to its left), v the height. The lightmap bakes
// the light as a function of both, in bands; the key is near and well to the side, so the front
// takes a low band, the key's side and the tops the full one, and the parts turned away fall
// into shadow.
constexpr Vec3 kRobotKey{40.0f, 60.0f, 25.0f};

void mapByKeyLight(MeshBuilder& m, float bottom, float top)
{
    m.mapLightmap([&](Vec3 p, Vec3 n) {
        Vec3 toKey = normalize(kRobotKey - p);
        float facing = n.x * toKey.x + n.y * toKey.y + n.z * toKey.z;
        return Vec2{0.5f + 0.48f * std::clamp(facing, -1.0f, 1.0f), std::clamp((p.y - bottom) / (top - bottom), 0.01f, 0.99f)};
    });
}

MeshBuilder robotBody()
{
    MeshBuilder m;
    Xform alongX = rotateZ(-90.0f);  // cylinders run along +x
    Xform alongZ = rotateX(90.0f);   // and along +z
    for (float side : {-1.0f, 1.0f}) {
        float x = side * 4.5f;
        m.append(box({x - 3.5f, -0.01f, -4.0f}, {x + 3.5f, 2.0f, 5.0f}, 4.0f), {});            // foot
        m.append(box({x - 2.2f, 2.0f, -2.2f}, {x + 2.2f, 8.0f, 2.2f}, 4.0f), {});              // shin
        m.append(cylinder(1.8f, 6.0f, 12, true), translate({x - 3.0f, 8.6f, 0.0f}) * alongX);  // knee
        m.append(box({x - 2.6f, 9.2f, -2.6f}, {x + 2.6f, 14.5f, 2.6f}, 4.0f), {});             // thigh
        m.append(box({x - 2.0f, 3.0f, 2.2f}, {x + 2.0f, 7.0f, 2.8f}, 4.0f), {});               // shin guard
        m.append(sphere(3.2f, 8, 16), translate({side * 12.0f, 29.0f, 0.0f}));                  // shoulder
        m.append(box({side * 9.0f - 4.0f, 31.0f, -4.5f}, {side * 9.0f + 4.0f, 32.5f, 4.5f}, 4.0f),
                 rotateZ(side * -12.0f));                                                        // shoulder pad
    }
    m.append(box({-8.0f, 14.5f, -4.0f}, {8.0f, 17.0f, 4.0f}, 4.0f), {});    // hips
    m.append(box({-6.0f, 16.8f, -3.5f}, {6.0f, 20.0f, 3.5f}, 4.0f), {});    // waist
    m.append(box({-9.0f, 19.8f, -5.0f}, {9.0f, 30.0f, 5.0f}, 4.0f), {});    // chest
    m.append(box({-6.5f, 21.0f, 5.0f}, {6.5f, 28.5f, 6.2f}, 4.0f), {});     // chest plate
    m.append(cylinder(2.2f, 1.2f, 16, true), translate({0.0f, 25.0f, 5.8f}) * alongZ);  // core
    m.append(cylinder(1.6f, 2.6f, 12, true), translate({0.0f, 29.9f, 0.0f}));          // neck
    m.append(box({-4.5f, 32.4f, -4.0f}, {4.5f, 39.5f, 4.0f}, 4.0f), {});    // head
    m.append(box({-3.6f, 35.5f, 3.9f}, {3.6f, 37.2f, 4.6f}, 4.0f), {});     // visor
    m.append(box({-5.2f, 34.0f, -1.2f}, {-4.4f, 37.0f, 1.2f}, 4.0f), {});   // ear
    m.append(box({4.4f, 34.0f, -1.2f}, {5.2f, 37.0f, 1.2f}, 4.0f), {});
    m.append(cylinder(0.25f, 4.0f, 6, true), translate({2.5f, 39.4f, -1.5f}));         // antenna
    m.append(sphere(0.6f, 6, 8), translate({2.5f, 43.6f, -1.5f}));
    mapByKeyLight(m, 0.0f, 44.0f);
    return m;
}

// Arms raised from the shoulders to grip the bottom of the ring.
MeshBuilder robotArms()
{
    MeshBuilder m;
    for (float side : {-1.0f, 1.0f}) {
        // The node stands at the ring's depth: hands at local z = 0 meet the ring's bottom.
        Vec3 shoulder{side * 11.0f, 29.0f, 0.0f}, hand{side * 7.5f, 30.2f, 0.0f};
        Vec3 elbow{side * 17.0f, 33.0f, 4.0f};
        auto limb = [&](Vec3 a, Vec3 b, float thickness) {
            Vec3 d = b - a;
            float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            Vec3 dir = normalize(d);
            // Tip +y over towards the limb (about x), then turn it round to its heading (about y).
            float angle = std::acos(std::clamp(dir.y, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
            float yaw = std::atan2(dir.x, dir.z) * 180.0f / 3.14159265f;
            Xform r = rotateY(yaw) * rotateX(angle);
            m.append(box({-thickness, 0, -thickness}, {thickness, length, thickness}, 4.0f), translate(a) * r);
        };
        limb(shoulder, elbow, 2.0f);
        limb(elbow, hand, 1.7f);
        m.append(sphere(2.3f, 8, 12), translate(elbow));
        m.append(box({-1.8f, -1.8f, -1.8f}, {1.8f, 1.8f, 1.8f}, 4.0f), translate(hand));
        // Fingers closed over the ring.
        for (int f = 0; f < 3; ++f)
            m.append(box({-0.4f, 0.0f, -0.4f}, {0.4f, 1.6f, 0.4f}, 4.0f),
                     translate(hand + Vec3{side * -0.6f + float(f - 1) * 1.1f * side, 1.6f, 1.4f}));
    }
    mapByKeyLight(m, 0.0f, 42.0f);
    return m;
}

// Towers behind the robot; the glowing set is drawn into the glow pass as well.
MeshBuilder towers(uint32_t seed, int count, float xFrom, float xTo, float z, float maxHeight)
{
    MeshBuilder m;
    const float tile = 12.0f;
    for (int i = 0; i < count; ++i) {
        uint32_t k = uint32_t(i);
        float w = rnd(k, 1, seed, 8, 16), d = rnd(k, 2, seed, 8, 14);
        float h = 3.0f * std::floor(rnd(k, 3, seed, 0.35f, 1.0f) * maxHeight / 3.0f);
        float x = xFrom + (xTo - xFrom) * (float(i) + 0.5f) / float(count) + rnd(k, 4, seed, -3, 3);
        float zz = z + rnd(k, 5, seed, -10, 10);
        MeshBuilder b = box({-w / 2, 0, -d / 2}, {w / 2, h, d / 2}, tile);
        for (Corner& c : b.corners) {
            // Facade coordinates: along the wall and up, in facade tiles.
            float along = std::fabs(c.normal.x) > 0.5f ? c.position.z : c.position.x;
            c.uv = std::fabs(c.normal.y) > 0.5f ? Vec2{0.02f, 0.02f} : Vec2{along / tile + 0.5f, c.position.y / tile};
            Vec2 offset{float(i % 4) * 0.25f, float(i / 4 % 4) * 0.25f};
            c.lightmapUv = {c.uv.u / float(tex::kTilesPerLightmap) + offset.u, c.uv.v / float(tex::kTilesPerLightmap) + offset.v};
        }
        m.append(b, translate({x, 0, zz}));
    }
    return m;
}

// An end piece: a brass lantern weight hanging from its top (local y = 3.5, where the strand
// is pinned), its mouth at the origin where the sparks leave.
MeshBuilder endPiece()
{
    MeshBuilder m;
    m.append(cylinder(1.0f, 2.2f, 12, true), translate({0, 0.3f, 0}));
    m.append(cone(1.1f, 1.0f, 12), translate({0, 2.5f, 0}));
    m.append(cylinder(0.15f, 0.4f, 6, true), translate({0, 3.1f, 0}));
    m.append(cylinder(0.6f, 0.3f, 12, true), {});
    return m;
}

}  // namespace

FbxScene finaleScene()
{
    FbxScene s;
    s.comment = "Lightwave axes: y up. Part six: the finale.";
    int layer = fbxAddAnimStack(s, "Take 001");
    const double length = 70.0;

    int arms = addMeshNode(s, "arms_1", robotArms(),
                           {{"robot", diffusePath(tex::kRobot), lightmapPath(tex::kRobotLm), {0.24f, 0.26f, 0.3f}}}, true);

    // End pieces swing on slow pendulum paths within the strands' reach below the anchors.
    MaterialSpec brass{"brass", diffusePath(tex::kBrass), "", {0.75f, 0.55f, 0.25f}};
    MeshBuilder piece = endPiece();
    const char* names[2] = {"koncowka", "koncowkaTwo"};
    const Vec3 rest[2] = {{24.0f, 20.0f, -2.0f}, {-27.0f, 21.0f, -5.0f}};
    for (int e = 0; e < 2; ++e) {
        int node = addMeshNode(s, names[e], piece, {brass}, false);
        s.nodes[static_cast<size_t>(node)].translation = {rest[e].x, rest[e].y, rest[e].z};
        // Twice the modelled size: the strand's pin (local y 3.5) lands on the top of the lantern.
        s.nodes[static_cast<size_t>(node)].scaling = {2.0, 2.0, 2.0};
        std::vector<Key> tx, ty, tz, rz;
        for (int i = 0; i <= 35; ++i) {
            double t = 2.0 * i;
            float phase = float(t) * (e == 0 ? 0.9f : 0.75f);
            tx.push_back({t, rest[e].x + 5.0f * std::sin(phase)});
            ty.push_back({t, rest[e].y + 1.5f * std::cos(2.0f * phase)});
            tz.push_back({t, rest[e].z + 4.0f * std::sin(phase * 0.5f + float(e))});
            rz.push_back({t, 12.0f * std::sin(phase + 0.6f)});
        }
        animate(s, layer, node, "Lcl Translation", 0, tx);
        animate(s, layer, node, "Lcl Translation", 1, ty);
        animate(s, layer, node, "Lcl Translation", 2, tz);
        animate(s, layer, node, "Lcl Rotation", 2, rz);
    }

    int robot = addMeshNode(s, "Robot_Warrior", robotBody(),
                            {{"robot", diffusePath(tex::kRobot), lightmapPath(tex::kRobotLm), {0.24f, 0.26f, 0.3f}}}, true);
    s.nodes[static_cast<size_t>(robot)].translation = {0.0, 0.0, -3.6};
    s.nodes[static_cast<size_t>(arms)].translation = {0.0, 0.0, -3.6};

    // The ring passes through both anchors, turning slowly in its own plane.
    MeshBuilder ringMesh = torus(kRingRadius, 1.3f, 72, 12);
    ringMesh.mapLightmap([](Vec3 p, Vec3) { return Vec2{0.5f + 0.4f * p.x / 22.0f, 0.5f + 0.4f * p.y / 22.0f}; });
    int ring = addMeshNode(s, "ring_1", ringMesh,
                           {{"ring", diffusePath(tex::kRing), lightmapPath(tex::kRingLm), {1.0f, 0.5f, 0.15f}}}, true);
    s.nodes[static_cast<size_t>(ring)].translation = {kRingCentre.x, kRingCentre.y, kRingCentre.z};
    animate(s, layer, ring, "Lcl Rotation", 2, {{0, 0}, {length, 90}});

    // The towers stand on a plaza: the ground is the same node's second material, lit by the
    // ring round the robot's feet and by a few street lamps.
    MeshBuilder skyline = towers(31, 9, -140.0f, 140.0f, -90.0f, 110.0f);
    // A closed slab, so the edge shader finds a neighbour across every edge.
    MeshBuilder plaza = box({-200.0f, -2.0f, -200.0f}, {200.0f, -0.02f, 120.0f}, 32.0f);
    for (Corner& c : plaza.corners) {
        c.uv = {(c.position.x + 128.0f) / 32.0f, (c.position.z + 128.0f) / 32.0f};
        c.lightmapUv = {0.5f + c.position.x / 400.0f, 0.5f + (c.position.z - kRingCentre.z) / 400.0f};
    }
    skyline.append(plaza, {}, 1);
    addMeshNode(s, "building_1", skyline,
                {{"tower", diffusePath(tex::kTower), lightmapPath(tex::kTowerLm), {0.2f, 0.22f, 0.27f}},
                 {"plaza", diffusePath(tex::kStreets), lightmapPath(tex::kFinaleGroundLm), {0.3f, 0.3f, 0.3f}}},
                true);
    MeshBuilder glowing = towers(47, 5, -110.0f, 110.0f, -55.0f, 60.0f);
    addMeshNode(s, "building_glow", glowing,
                {{"glowwindows", diffusePath(tex::kGlowWindows), lightmapPath(tex::kGlowLm), {0.3f, 0.3f, 0.3f}}}, true);

    // Six cameras; each is framed for the shots it gets (see the plan), the last pulls back.
    const Vec3 look{0, 38, -4};
    const CameraPose paths[6][3] = {
        {{0, {0, 30, 150}, look}, {35, {-30, 40, 140}, look}, {70, {0, 30, 150}, look}},
        {{0, {70, 12, 90}, {0, 45, -4}}, {35, {90, 20, 60}, {0, 50, -4}}, {70, {70, 12, 90}, {0, 45, -4}}},
        {{0, {-40, 5, 60}, {-25, 22, -4}}, {35, {-20, 8, 55}, {20, 25, -4}}, {70, {-40, 5, 60}, {-25, 22, -4}}},
        {{0, {20, 90, 110}, {0, 30, -10}}, {35, {-20, 95, 115}, {0, 30, -10}}, {70, {20, 90, 110}, {0, 30, -10}}},
        {{0, {-8, 12, 40}, {0, 52, -4}}, {35, {8, 12, 42}, {0, 55, -4}}, {70, {-8, 12, 40}, {0, 52, -4}}},
        {{0, {0, 35, 90}, look}, {show::barSeconds(133) - 144.0, {0, 35, 95}, look}, {70, {0, 60, 330}, {0, 40, -30}}}};
    for (int c = 0; c < 6; ++c) {
        int node = fbxAddNode(s, "Camera_(" + std::to_string(c + 1) + ")");
        fbxAddCamera(s, node, 34.71, 0.1, 400.0);
        animateCamera(s, layer, node, {paths[c][0], paths[c][1], paths[c][2]});
    }
    addLightNode(s, layer, {0.6f, 0.7f, 1.0f}, 80.0, {{0, -30}, {length, -40}}, {{0, 30}, {length, -30}});
    return s;
}
