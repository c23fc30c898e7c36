// Part one: paper cards fall into a loose fan on a wooden floor while the camera dollies low
// along four credits plates standing behind them.

#include "tools/content/ShowScenes.h"

#include "scene/fbx/FbxSceneBuild.h"
#include "tools/content/SceneHelpers.h"

#include <algorithm>
#include <cmath>

using namespace scenes;

namespace {

// A card: a thin slab whose top shows the whole paper texture.
MeshBuilder card()
{
    MeshBuilder m = box({-0.5f, 0.0f, -0.7f}, {0.5f, 0.012f, 0.7f}, 1.0f);
    for (Corner& c : m.corners)
        if (c.normal.y > 0.5f)
            c.uv = {c.position.x + 0.5f, (c.position.z + 0.7f) / 1.4f};
    return m;
}

// A credits plate: a slab standing on its edge whose front shows the whole plate texture.
MeshBuilder plate()
{
    MeshBuilder m = box({-1.6f, 0.0f, -0.04f}, {1.6f, 1.6f, 0.04f}, 1.0f);
    for (Corner& c : m.corners)
        if (c.normal.z > 0.5f)
            c.uv = {(c.position.x + 1.6f) / 3.2f, c.position.y / 1.6f};
    // A foot so it stands.
    m.append(box({-1.2f, -0.3f, -0.25f}, {1.2f, 0.0f, 0.25f}, 1.0f), {});
    return m;
}

}  // namespace

FbxScene openingScene()
{
    FbxScene s;
    s.comment = "Lightwave axes: y up. Part one: cards and credits.";
    int layer = fbxAddAnimStack(s, "Take 001");

    // The floor: a fine grid so it shades and clips evenly close to the low camera.
    MeshBuilder floor = grid(-20.0f, -20.0f, 20.0f, 20.0f, 20, 20, 5.0f);
    addMeshNode(s, "podloze", floor, {{"floorboards", diffusePath(tex::kFloor), "", {0.4f, 0.25f, 0.15f}}}, false);

    // The cards land one after another along an arc, each settling from a tumble.
    MeshBuilder cardMesh = card();
    for (int i = 1; i <= 23; ++i) {
        std::string name = "kartki" + std::to_string(i);
        int node = addMeshNode(s, name, cardMesh, {{"paper", diffusePath(tex::kPaper), "", {0.9f, 0.88f, 0.8f}}}, false);
        uint32_t k = uint32_t(i);
        float arc = -70.0f + 140.0f * float(i - 1) / 22.0f + rnd(k, 1, 3, -6.0f, 6.0f);
        float radius = rnd(k, 2, 3, 2.5f, 5.5f);
        float a = arc * 3.14159265f / 180.0f;
        Vec3 rest{std::sin(a) * radius * 1.6f, 0.012f * float(i), 1.5f - std::cos(a) * radius * 0.6f};
        float yaw = -arc + rnd(k, 3, 3, -25.0f, 25.0f);
        double land = 0.4 + 0.22 * double(i);
        FbxNode& n = s.nodes[static_cast<size_t>(node)];
        n.translation = {rest.x, rest.y, rest.z};
        float drop = rnd(k, 4, 3, 2.0f, 3.5f);
        animate(s, layer, node, "Lcl Translation", 0, {{0, rest.x - 0.6f}, {land, rest.x}, {24, rest.x}});
        animate(s, layer, node, "Lcl Translation", 1, {{0, rest.y + drop}, {std::max(0.05, land - 0.8), rest.y + drop}, {land, rest.y}, {24, rest.y}});
        animate(s, layer, node, "Lcl Translation", 2, {{0, rest.z}, {24, rest.z}});
        animate(s, layer, node, "Lcl Rotation", 0, {{0, rnd(k, 5, 3, -40, 40)}, {land, 0}, {24, 0}});
        animate(s, layer, node, "Lcl Rotation", 1, {{0, yaw - 60.0f}, {land, yaw}, {24, yaw}});
        animate(s, layer, node, "Lcl Rotation", 2, {{0, rnd(k, 6, 3, -30, 30)}, {land, 0}, {24, 0}});
    }

    // Plate k turns to face the camera on the first bar of its four.
    MeshBuilder plateMesh = plate();
    for (int k = 1; k <= 4; ++k) {
        int node = addMeshNode(s, "ksywa" + std::to_string(k), plateMesh,
                               {{"plate", diffusePath(tex::kPlate), "", {0.1f, 0.1f, 0.12f}}}, false);
        float x = -6.0f + 4.0f * float(k - 1);
        double arrive = 6.0 * (k - 1);
        FbxNode& n = s.nodes[static_cast<size_t>(node)];
        n.translation = {x, 0.3, -5.0};
        std::vector<Key> turn = {{arrive, 70}, {arrive + 1.5, -4}, {arrive + 2.2, 0}, {24, 0}};
        // Waiting plates sit wholly under the floor, their top edge too.
        std::vector<Key> rise = {{arrive, -1.95f}, {arrive + 1.5, 0.3f}, {24, 0.3f}};
        if (arrive > 0) {
            turn.insert(turn.begin(), {0, 70});
            rise.insert(rise.begin(), {0, -1.95f});
        }
        animate(s, layer, node, "Lcl Rotation", 1, turn);
        animate(s, layer, node, "Lcl Translation", 1, rise);
    }

    MeshBuilder logo = box({-1, -1, -0.1f}, {1, 1, 0.1f}, 1.0f);
    int logoNode = addMeshNode(s, "logo", logo, {{"logo", "", "", {1, 1, 1}}}, false);
    s.nodes[static_cast<size_t>(logoNode)].translation = {0, -5, 0};

    // A low dolly from left to right: plate k is in the middle of the frame in its own four bars.
    int camera = fbxAddNode(s, "Camera");
    fbxAddCamera(s, camera, 40.71, 0.5, 120.0);
    std::vector<CameraPose> poses;
    for (int i = 0; i <= 8; ++i) {
        double t = 3.0 * i;
        float x = -8.0f + 16.0f * float(t / 24.0);
        float bob = 0.15f * std::sin(float(i) * 1.3f);
        poses.push_back({t, {x, 1.05f + bob, 4.6f - 0.3f * std::sin(float(i))}, {x + 0.4f, 0.75f, -5.0f}});
    }
    animateCamera(s, layer, camera, poses);
    addLightNode(s, layer, {1.0f, 0.9f, 0.78f}, 100.0, {{0, -55}, {24, -48}}, {{0, -35}, {24, 25}});
    return s;
}
