// Model, view and light matrices against values worked out by hand, in both axis modes, and the
// per-mesh matrix set they make.
#include "render/HashString.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Mesh.h"
#include "scene/NodeTransform.h"

#include <gtest/gtest.h>

#include <cmath>

#include <array>

namespace {

// Nine constant channels: translation, rotation in degrees, scaling.
AnimCurveSet channels(Vec3 t, Vec3 r, Vec3 s = {1.0f, 1.0f, 1.0f})
{
    const float values[9] = {t.x, t.y, t.z, r.x, r.y, r.z, s.x, s.y, s.z};
    AnimCurveSet set;
    for (int c = 0; c < 9; ++c)
        set.push_back({kAnimConstant, c, {{0.0f, values[c], 0.0f, 0.0f}}});
    return set;
}

using Columns3 = std::array<Vec3, 3>;

void expectRotation(const Mat4& m, const Columns3& columns, const char* what)
{
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m.at(0, c), columns[c].x, 1e-5f) << what << " column " << c;
        EXPECT_NEAR(m.at(1, c), columns[c].y, 1e-5f) << what << " column " << c;
        EXPECT_NEAR(m.at(2, c), columns[c].z, 1e-5f) << what << " column " << c;
        EXPECT_EQ(m.at(3, c), 0.0f) << what;
    }
}

void expectColumn3(const Mat4& m, Vec4 expected)
{
    EXPECT_NEAR(m.at(0, 3), expected.x, 1e-5f);
    EXPECT_NEAR(m.at(1, 3), expected.y, 1e-5f);
    EXPECT_NEAR(m.at(2, 3), expected.z, 1e-5f);
    EXPECT_EQ(m.at(3, 3), expected.w);
}

}  // namespace

TEST(ModelMatrix, AxisModeZeroByHand)
{
    const struct {
        const char* what;
        Vec3 rotation;
        bool negateRx;
        Columns3 columns;
    } cases[] = {
        {"no rotation", {0, 0, 0}, false, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        // Y channel: z turns to x.
        {"RY 90", {0, 90, 0}, false, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
        // X channel: y turns to z; negated for the one mesh that needs it.
        {"RX 90", {90, 0, 0}, false, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}},
        {"RX 90 negated", {90, 0, 0}, true, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},
        {"RZ 90", {0, 0, 90}, false, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},
    };
    for (const auto& test : cases) {
        const Mat4 m = nodeModelMatrix(channels({1, 2, 3}, test.rotation), 0, test.negateRx, 0.0f, false, false);
        expectRotation(m, test.columns, test.what);
        expectColumn3(m, {1, 2, 3, 1});
    }
}

TEST(ModelMatrix, ScaleAppliesToTheRotationColumns)
{
    const AnimCurveSet set = channels({1, 2, 3}, {0, 90, 0}, {2, 3, 4});
    expectRotation(nodeModelMatrix(set, 0, false, 0.0f, false, false), {{{0, 0, -2}, {0, 3, 0}, {4, 0, 0}}}, "scaled");
    expectRotation(nodeModelMatrix(set, 0, false, 0.0f, false, true), {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, "unit");
    // Mode 1 always applies the scale channels.
    expectRotation(nodeModelMatrix(channels({0, 0, 0}, {0, 90, 0}, {2, 3, 4}), 1, false, 0.0f, false, true),
                   {{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}}, "mode 1 unit");
}

TEST(ModelMatrix, AxisModeOneByHand)
{
    const struct {
        const char* what;
        Vec3 rotation;
        bool correct;
        Columns3 columns;
    } cases[] = {
        // The whole is turned by -90 degrees about X: y goes to -z.
        {"no rotation", {0, 0, 0}, false, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},
        // The Y channel turns about X and cancels the upright turn.
        {"RY 90", {0, 90, 0}, false, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        // The X channel, negated, turns about Y first.
        {"RX 90", {90, 0, 0}, false, {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}}},
        {"RZ 90", {0, 0, 90}, false, {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}}},
        {"correct", {0, 0, 0}, true, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
        // With the fixed orientation the Y and Z channels are not used.
        {"correct ignores RY RZ", {0, 35, -70}, true, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
    };
    for (const auto& test : cases) {
        const Mat4 m = nodeModelMatrix(channels({4, 5, 6}, test.rotation), 1, false, 0.0f, test.correct, false);
        expectRotation(m, test.columns, test.what);
        expectColumn3(m, {4, 5, 6, 1});
    }
}

TEST(ModelMatrix, AxisModeFromComment)
{
    EXPECT_EQ(axisModeFromComment("Exported by Lightwave 11"), 0);
    EXPECT_EQ(axisModeFromComment("lightwave"), 1);
    EXPECT_EQ(axisModeFromComment(""), 1);
}

TEST(CameraTest, ConstructionDefaults)
{
    const Camera camera;
    EXPECT_EQ(camera.width, 1280);
    EXPECT_EQ(camera.height, 720);
    EXPECT_EQ(camera.near, 0.1f);
    EXPECT_EQ(camera.fov, 60.0f);
    EXPECT_EQ(camera.axisMode, 0);
    EXPECT_EQ(camera.rotation.at(0, 0), 1.0f);
    EXPECT_EQ(camera.rotation.at(1, 0), 0.0f);
    EXPECT_EQ(camera.rows[2].z, 1.0f);
    const Mat4 expected = perspective(1.0471967f, 1.7777778f, 0.1f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera.projection().m[i], expected.m[i]) << i;
    EXPECT_TRUE(camera.curves.empty());
}

TEST(CameraTest, SetPerspective)
{
    Camera camera;
    camera.setPerspective(40.0f, 1280, 720, 0.01f, 20.0f);
    EXPECT_EQ(camera.fov, 40.0f);
    EXPECT_EQ(camera.near, 0.01f);
    const Mat4 expected = perspective(0.69813114f, 1.7777778f, 0.01f, 20.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(camera.projection().m[i], expected.m[i]) << i;
}

TEST(CameraTest, ViewInBothAxisModes)
{
    const struct {
        const char* what;
        int mode;
        Vec3 position;
        Vec3 rotation;
        Columns3 columns;
        Vec4 column3;
    } cases[] = {
        {"mode 0 at rest", 0, {0, 0, 5}, {0, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, -5, 1}},
        // R = Ry(-90): rows (0, 0, -1), (0, 1, 0), (1, 0, 0).
        {"mode 0 RY 90", 0, {1, 0, 0}, {0, 90, 0}, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, {0, 0, -1, 1}},
        // Mode 1 at rest is rotationX(90 degrees): world +Y maps to view +Z.
        {"mode 1 at rest", 1, {1, 2, 3}, {0, 0, 0}, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, {-1, 3, -2, 1}},
        {"mode 1 RX 90", 1, {1, 2, 3}, {90, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {-1, -2, -3, 1}},
    };
    for (const auto& test : cases) {
        Camera camera;
        camera.axisMode = test.mode;
        camera.curves = channels(test.position, test.rotation);
        const Mat4 view = camera.update(0.0f);
        expectRotation(view, test.columns, test.what);
        expectColumn3(view, test.column3);
        EXPECT_EQ(view.at(3, 0), 0.0f);
        EXPECT_EQ(camera.position.z, test.position.z);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(camera.rows[r].y, camera.rotation.at(r, 1)) << test.what;
    }
    // The mode 1 rest rotation is exact.
    Camera camera;
    camera.axisMode = 1;
    camera.curves = channels({0, 0, 0}, {0, 0, 0});
    camera.update(0.0f);
    EXPECT_EQ(camera.rotation.at(1, 2), -1.0f);
    EXPECT_EQ(camera.rotation.at(2, 1), 1.0f);
    EXPECT_EQ(camera.rotation.at(1, 1), 0.0f);
    EXPECT_EQ(camera.rotation.at(2, 2), 0.0f);
}

TEST(LightTest, DirectionColourAndIntensity)
{
    Light light;
    light.type = 1;
    light.colour = {1.0f, 0.5f, 0.0f};
    light.intensity = 100.0f / 100.0f;
    light.curves = channels({7, 8, 9}, {0, 0, 0});
    Mat4 identity{};
    for (int i = 0; i < 4; ++i)
        identity.at(i, i) = 1.0f;
    LightState state = light.evaluate(0.0f, identity);
    EXPECT_EQ(state.direction.x, 0.0f);
    EXPECT_EQ(state.direction.y, 0.0f);
    EXPECT_EQ(state.direction.z, 1.0f);
    EXPECT_EQ(state.direction.w, 1.0f);
    EXPECT_EQ(state.colour.x, 1.0f);
    EXPECT_EQ(state.colour.y, 0.5f);
    EXPECT_EQ(state.colour.z, 0.0f);
    EXPECT_EQ(state.intensity, 1.0f);

    // The Y channel turns +Z to +X; a mode 1 camera at rest then turns +X to +X and a light along
    // +Z down to -Y in view space.
    light.curves = channels({0, 0, 0}, {0, 90, 0});
    state = light.evaluate(0.0f, identity);
    EXPECT_NEAR(state.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(state.direction.z, 0.0f, 1e-5f);
    Camera camera;
    camera.axisMode = 1;
    camera.curves = channels({3, 3, 3}, {0, 0, 0});
    light.curves = channels({0, 0, 0}, {0, 0, 0});
    state = light.evaluate(0.0f, camera.update(0.0f));
    EXPECT_NEAR(state.direction.y, -1.0f, 1e-5f);
    EXPECT_NEAR(state.direction.z, 0.0f, 1e-5f);

    light.factor = 0.5f;
    light.intensity = 2.0f;
    light.type = 0;  // not directional: no direction
    state = light.evaluate(0.0f, identity);
    EXPECT_EQ(state.direction.z, 0.0f);
    EXPECT_EQ(state.direction.w, 0.0f);
    EXPECT_EQ(state.colour.y, 1.0f);
    EXPECT_EQ(state.intensity, 1.0f);
}

TEST(MatrixSet, ModelViewProjectionAndNormalMatrixByHand)
{
    // Model: scale (2, 4, 1), then move by (1, 0, 0). View: a quarter turn about z (x to y), then
    // 5 back. The view applies after the model, so model-view's columns are (0, 2, 0), (-4, 0, 0),
    // (0, 0, 1) and (0, 1, -5); its normal matrix undoes the scale: (0, 0.5, 0), (-0.25, 0, 0), (0, 0, 1).
    const Mat4 model{{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}};
    const Mat4 view{{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}};
    const Mat4 projection = perspective(1.0f, 1.0f, 0.5f, 20.0f);
    Mesh mesh;
    mesh.name = "matrices";
    mesh.setMatrixSet(model, view, projection);

    auto stored = [&mesh](const char* name, int type) -> const float* {
        static const float none[16] = {};
        const auto found = mesh.uniforms.find(hashString(name));
        if (found == mesh.uniforms.end()) {
            ADD_FAILURE() << name << " not stored";
            return none;
        }
        EXPECT_EQ(found->second.name, name);
        EXPECT_EQ(found->second.type, type) << name;
        return found->second.data;
    };
    const struct {
        const char* name;
        Mat4 expected;
    } fours[] = {
        {"mMat", model},
        {"vMat", view},
        {"pMat", projection},
        {"mvMat", {{0, 2, 0, 0, -4, 0, 0, 0, 0, 0, 1, 0, 0, 1, -5, 1}}},
        {"mvpMat", mulMat4(projection, {{0, 2, 0, 0, -4, 0, 0, 0, 0, 0, 1, 0, 0, 1, -5, 1}})},
    };
    for (const auto& row : fours) {
        const float* data = stored(row.name, 4);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(data[i], row.expected.m[i], 1e-6f) << row.name << " element " << i;
    }
    const float normal[9] = {0, 0.5f, 0, -0.25f, 0, 0, 0, 0, 1};
    const float* data = stored("nMat", 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(data[i], normal[i], 1e-6f) << "nMat element " << i;
    EXPECT_EQ(mesh.uniforms.size(), 6u);
}

TEST(CameraTest, CurCamValuePicksACameraHeldToTheList)
{
    const struct {
        float value;
        int count;
        int index;
    } cases[] = {
        {0.0f, 8, 0},  {2.9f, 8, 2},  {-0.9f, 8, 0},         {-3.0f, 8, 0}, {7.0f, 8, 7},
        {9.5f, 8, 7},  {1.0f, 1, 0},  {std::nanf(""), 8, 0},  {1e10f, 2, 0}, {-1e10f, 2, 0},
    };  // NaN and values beyond the int range convert as x86 does, to INT_MIN: the first camera
    for (const auto& c : cases)
        EXPECT_EQ(cameraIndexFor(c.value, c.count), c.index) << c.value << " of " << c.count;
}
