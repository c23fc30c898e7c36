// Part three: a pistol in a slow three-quarter turn in front of the backdrop, its muzzle
// flashes (front and side) hanging under it in the node tree.

#include "tools/content/ShowScenes.h"

#include "scene/fbx/FbxSceneBuild.h"
#include "tools/content/SceneHelpers.h"

#include <cmath>

using namespace scenes;

namespace {

// The pistol along +x (muzzle at x = 1.1), grip down: slide, barrel, frame, grip, guard,
// trigger, hammer and sights, each a closed solid.
MeshBuilder pistol()
{
    MeshBuilder m;
    m.append(box({-0.95f, 0.18f, -0.13f}, {1.05f, 0.5f, 0.13f}, 0.5f), {});          // slide
    m.append(box({-0.9f, 0.5f, -0.04f}, {-0.78f, 0.56f, 0.04f}, 0.5f), {});          // rear sight
    m.append(box({0.9f, 0.5f, -0.025f}, {0.98f, 0.55f, 0.025f}, 0.5f), {});          // front sight
    m.append(cylinder(0.085f, 0.12f, 16, true), translate({1.05f, 0.34f, 0.0f}) * rotateZ(-90.0f));  // muzzle
    m.append(box({-0.8f, -0.02f, -0.11f}, {0.85f, 0.18f, 0.11f}, 0.5f), {});         // frame
    m.append(box({-0.78f, -0.95f, -0.14f}, {-0.28f, 0.0f, 0.14f}, 0.5f), rotateZ(-12.0f));  // grip
    m.append(box({-0.25f, -0.34f, -0.05f}, {0.28f, -0.27f, 0.05f}, 0.5f), {});       // guard, bottom
    m.append(box({0.22f, -0.34f, -0.05f}, {0.29f, -0.02f, 0.05f}, 0.5f), {});        // guard, front
    m.append(box({-0.02f, -0.22f, -0.03f}, {0.05f, -0.02f, 0.03f}, 0.5f), rotateZ(10.0f));  // trigger
    m.append(box({-1.05f, 0.2f, -0.05f}, {-0.93f, 0.4f, 0.05f}, 0.5f), rotateZ(8.0f));      // hammer
    // Grip serrations at the back of the slide, both sides.
    for (int i = 0; i < 7; ++i) {
        float x = -0.88f + 0.045f * float(i);
        m.append(box({x, 0.23f, 0.12f}, {x + 0.022f, 0.45f, 0.142f}, 0.5f), {});
        m.append(box({x, 0.23f, -0.142f}, {x + 0.022f, 0.45f, -0.12f}, 0.5f), {});
    }
    // Grip panels, proud of the frame, and the magazine's base.
    m.append(box({-0.72f, -0.85f, -0.16f}, {-0.34f, -0.08f, 0.16f}, 0.5f), rotateZ(-12.0f));
    m.append(box({-0.8f, -1.0f, -0.15f}, {-0.26f, -0.93f, 0.15f}, 0.5f), rotateZ(-12.0f));
    // The ejection port, a dark recess on the right of the slide.
    m.append(box({0.05f, 0.4f, 0.1f}, {0.45f, 0.505f, 0.135f}, 0.5f), {});
    return m;
}

// A flash: three crossed quads round the x axis plus one facing along it, from the origin out.
MeshBuilder flashStar(float length, float radius)
{
    MeshBuilder m;
    for (int i = 0; i < 3; ++i) {
        Xform r = rotateX(60.0f * float(i));
        Vec3 n = applyLinear(r, {0, 0, 1});
        auto c = [&](float x, float y, float u, float v) { return Corner{apply(r, {x, y, 0}), n, {u, v}, {u, v}}; };
        m.quad(c(0, -radius, 0.02f, 0.02f), c(length, -radius, 0.98f, 0.02f), c(length, radius, 0.98f, 0.98f), c(0, radius, 0.02f, 0.98f));
    }
    Vec3 n{1, 0, 0};
    auto c = [&](float y, float z, float u, float v) { return Corner{{0.02f, y, z}, n, {u, v}, {u, v}}; };
    m.quad(c(-radius, radius, 0.02f, 0.02f), c(-radius, -radius, 0.98f, 0.02f), c(radius, -radius, 0.98f, 0.98f), c(radius, radius, 0.02f, 0.98f));
    return m;
}

}  // namespace

FbxScene pistolScene()
{
    FbxScene s;
    s.comment = "Lightwave axes: y up. Part three: the pistol.";
    int layer = fbxAddAnimStack(s, "Take 001");

    // "puff1" only places the pistol: a small marker mesh that is never drawn.
    MeshBuilder marker = box({-0.05f, -0.05f, -0.05f}, {0.05f, 0.05f, 0.05f}, 0.1f);
    int place = addMeshNode(s, "puff1", marker, {{"marker", diffusePath(tex::kGunmetal), "", {0.2f, 0.2f, 0.2f}}}, false);
    // A slow turn of 40 degrees over the part, with a breath of lift.
    s.nodes[static_cast<size_t>(place)].rotation = {0.0, -20.0, 0.0};
    animate(s, layer, place, "Lcl Rotation", 1, {{0, -35}, {12, -15}, {24, 5}});
    animate(s, layer, place, "Lcl Rotation", 2, {{0, 4}, {12, -2}, {24, 3}});
    animate(s, layer, place, "Lcl Translation", 1, {{0, -0.1f}, {12, 0.05f}, {24, -0.05f}});

    int gun = addMeshNode(s, "BERETTA", pistol(),
                          {{"gunmetal", diffusePath(tex::kGunmetal), "", {0.2f, 0.21f, 0.24f}}}, false, place);
    // Recoil on the beats where the flashes fire is left to the flashes; the gun itself holds still.
    s.nodes[static_cast<size_t>(gun)].translation = {-0.1, 0.0, 0.0};
    animate(s, layer, gun, "Lcl Translation", 0, {{0, -0.1f}, {24, -0.1f}});

    MaterialSpec flash{"flash", diffusePath(tex::kFlash), "", {1.0f, 0.6f, 0.2f}};
    int front = addMeshNode(s, "flash_front", flashStar(0.9f, 0.32f), {flash}, false, gun);
    s.nodes[static_cast<size_t>(front)].translation = {1.17, 0.34, 0.0};
    animate(s, layer, front, "Lcl Rotation", 0, {{0, 0}, {24, 720}});
    int side = addMeshNode(s, "flash_left", flashStar(0.35f, 0.14f), {flash}, false, gun);
    // The ejection port's puff, pointing out to the left of the slide.
    s.nodes[static_cast<size_t>(side)].translation = {0.25, 0.44, 0.14};
    s.nodes[static_cast<size_t>(side)].rotation = {0.0, -90.0, 20.0};
    animate(s, layer, side, "Lcl Rotation", 1, {{0, -90}, {24, -90}});

    int camera = fbxAddNode(s, "Camera");
    fbxAddCamera(s, camera, 40.0, 0.01, 20.0);
    animateCamera(s, layer, camera, {{0, {0.9f, 0.55f, 4.2f}, {0.05f, -0.1f, 0}},
                                     {12, {0.4f, 0.4f, 3.9f}, {0.1f, -0.1f, 0}},
                                     {24, {-0.2f, 0.6f, 3.6f}, {0.15f, -0.05f, 0}}});
    addLightNode(s, layer, {1.0f, 0.85f, 0.7f}, 100.0, {{0, -35}, {24, -45}}, {{0, -40}, {24, -10}});
    return s;
}
