// Curves loaded from scene nodes: conversion of FBX keys, static channels, node lookup and the
// loading of cameras and lights.
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/NodeAnimation.h"
#include "scene/fbx/FbxSceneBuild.h"

#include "SceneTestSupport.h"

using scenetest::SceneTest;

namespace {

// A scene with one stack of one layer; returns the layer.
int animated(FbxScene& scene)
{
    return fbxAddAnimStack(scene, "Take 001");
}

}  // namespace

TEST(AnimCurveFromFbx, KeysBecomeBezierControlValues)
{
    FbxScene scene;
    const int layer = animated(scene);
    const int node = fbxAddNode(scene, "box");
    // Slope 1 at both ends of a 3 s segment: control values 1 and 2, a straight line.
    const int line = fbxAddCurve(scene, layer, node, "Lcl Translation", 0);
    fbxAddKey(scene, line, 0.0, 0.0f, kFbxInterpCubic, 1.0f, 1.0f);
    fbxAddKey(scene, line, 3.0, 3.0f, kFbxInterpCubic, 1.0f, 1.0f);
    AnimCurve curve = AnimCurve::fromFbx(scene.curves[static_cast<size_t>(line)], 0, 1.0f);
    EXPECT_EQ(curve.interpolation, kAnimBezier);
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_FLOAT_EQ(curve.keys[0].control1, 1.0f);
    EXPECT_FLOAT_EQ(curve.keys[0].control2, 2.0f);
    EXPECT_FLOAT_EQ(curve.keys[1].control1, 3.0f);  // the last key's controls are its value
    EXPECT_FLOAT_EQ(curve.keys[1].control2, 3.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(1.5f), 1.5f);
    // Scale multiplies values and control values.
    curve = AnimCurve::fromFbx(scene.curves[static_cast<size_t>(line)], 0, 2.0f);
    EXPECT_FLOAT_EQ(curve.keys[0].control2, 4.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(1.5f), 3.0f);

    // Constant keys with slope 0 are still smooth: a step would give 0 at 0.5 s.
    const int step = fbxAddCurve(scene, layer, node, "Lcl Translation", 1);
    fbxAddKey(scene, step, 0.0, 0.0f, kFbxInterpConstant);
    fbxAddKey(scene, step, 1.0, 1.0f, kFbxInterpConstant);
    curve = AnimCurve::fromFbx(scene.curves[static_cast<size_t>(step)], 1, 1.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.evaluate(0.25f), 0.15625f);

    // A curve without keys has none and reads as 0.
    EXPECT_TRUE(AnimCurve::fromFbx(FbxAnimCurve{}, 2, 1.0f).keys.empty());
}

TEST_F(SceneTest, NodeWithoutAnimationHoldsItsStaticValues)
{
    FbxScene scene;
    animated(scene);
    const int node = fbxAddNode(scene, "still");
    scene.nodes[static_cast<size_t>(node)].translation = {1.0, 2.0, 3.0};
    scene.nodes[static_cast<size_t>(node)].rotation = {10.0, 20.0, 30.0};
    scene.nodes[static_cast<size_t>(node)].scaling = {4.0, 5.0, 6.0};
    AnimCurveSet set;
    loadNodeAnimation(&scene, set, "still", 2.0f, -1);
    ASSERT_EQ(set.size(), 9u);
    const float expected[9] = {1, 2, 3, 10, 20, 30, 4, 5, 6};  // translation not scaled
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(set[static_cast<size_t>(c)].channel, c);
        EXPECT_EQ(set[static_cast<size_t>(c)].interpolation, kAnimConstant);
        EXPECT_EQ(set[static_cast<size_t>(c)].evaluate(5.0f), expected[c]);
    }
    EXPECT_EQ(logText(),
              "No animation for property: TX\nNo animation for property: TY\nNo animation for property: TZ\n"
              "No animation for property: RX\nNo animation for property: RY\nNo animation for property: RZ\n"
              "No animation for property: SX\nNo animation for property: SY\nNo animation for property: SZ\n");
    // Loading again appends; the first nine stay in use.
    loadNodeAnimation(&scene, set, "still", 1.0f, node);
    EXPECT_EQ(set.size(), 18u);
}

TEST_F(SceneTest, AnimatedChannelsAndLastMatchingNode)
{
    FbxScene scene;
    const int layer = animated(scene);
    fbxAddNode(scene, "cam");
    const int later = fbxAddNode(scene, "cam");  // the later of two equal names is used
    fbxAddNode(scene, "camera");
    const int ry = fbxAddCurve(scene, layer, later, "Lcl Rotation", 1);
    fbxAddKey(scene, ry, 0.0, 0.0f, kFbxInterpCubic, 90.0f, 90.0f);
    fbxAddKey(scene, ry, 1.0, 90.0f, kFbxInterpCubic, 90.0f, 90.0f);
    const int tx = fbxAddCurve(scene, layer, later, "Lcl Translation", 0);
    fbxAddKey(scene, tx, 0.0, 1.0f);
    AnimCurveSet set;
    loadNodeAnimation(&scene, set, "cam", 3.0f, -1);
    EXPECT_FLOAT_EQ(set[kRY].evaluate(0.5f), 45.0f);
    EXPECT_FLOAT_EQ(set[kTX].evaluate(0.0f), 3.0f);  // translation curves take the scale
    EXPECT_EQ(logText().find("No animation for property: RY"), std::string::npos);
    EXPECT_NE(logText().find("No animation for property: RX"), std::string::npos);

    // A camera follows the same node; mode 1 without "Lightwave" in the comment.
    Camera camera;
    camera.load(&scene, "cam");
    EXPECT_EQ(camera.axisMode, 1);
    EXPECT_EQ(camera.curves.size(), 9u);
    scene.comment = "Lightwave export";
    Camera lightwave;
    lightwave.load(&scene, "cam");
    EXPECT_EQ(lightwave.axisMode, 0);
}

TEST_F(SceneTest, LightLoadsTypeColourAndIntensity)
{
    FbxScene scene;
    animated(scene);
    fbxAddLight(scene, fbxAddNode(scene, "sun"), 1, {1.0, 0.5, 0.0}, 100.0);
    Light light;
    light.load(&scene, "sun");
    EXPECT_EQ(light.type, 1);
    EXPECT_EQ(light.colour.y, 0.5f);
    EXPECT_EQ(light.intensity, 1.0f);
    EXPECT_EQ(light.factor, 1.0f);
    EXPECT_EQ(light.curves.size(), 9u);
    Mat4 identity{};
    for (int i = 0; i < 4; ++i)
        identity.at(i, i) = 1.0f;
    const LightState state = light.evaluate(0.0f, identity);
    EXPECT_EQ(state.direction.z, 1.0f);
    EXPECT_EQ(state.colour.x, 1.0f);
    EXPECT_EQ(state.intensity, 1.0f);
    // The axis mode of the scene makes no difference to a light.
    scene.comment = "Lightwave";
    Light same;
    same.load(&scene, "sun");
    EXPECT_EQ(same.evaluate(0.0f, identity).direction.z, 1.0f);
}

TEST(NodeAnimationDeathTest, FatalMessages)
{
    FbxScene none;
    fbxAddNode(none, "n");
    AnimCurveSet set;
    EXPECT_FATAL(loadNodeAnimation(&none, set, "n", 1.0f, -1), "Multiple animation stacks");
    FbxScene two;
    fbxAddNode(two, "n");
    animated(two);
    animated(two);
    EXPECT_FATAL(loadNodeAnimation(&two, set, "n", 1.0f, -1), "Multiple animation stacks");
    FbxScene layers;
    fbxAddNode(layers, "n");
    animated(layers);
    layers.animLayers.push_back({});
    layers.animStacks[0].layers.push_back(1);
    EXPECT_FATAL(loadNodeAnimation(&layers, set, "n", 1.0f, -1), "Multiple animation layers");
    FbxScene missing;
    animated(missing);
    fbxAddNode(missing, "n");
    EXPECT_FATAL(loadNodeAnimation(&missing, set, "m", 1.0f, -1), "m not found in scene ");
    Camera camera;
    EXPECT_FATAL(camera.load(&missing, "nn"), "nn not found in scene ");
    Light light;
    EXPECT_FATAL(light.load(&missing, "sun"), "sun not found in scene ");
    // Used before loading: no curves to evaluate.
    EXPECT_FATAL(camera.update(0.0f), "scene: camera updated with 0 of its nine animation curves");
    EXPECT_FATAL(light.evaluate(0.0f, Mat4{}), "scene: light evaluated with 0 of its nine animation curves");
}

TEST_F(SceneTest, CameraCurvesLoadedDirectlyKeepAxisModeZero)
{
    // Part two's generator camera gets its curves without Camera::load, from a scene whose
    // comment would make it mode 1: at rest it must look down -z with the identity rotation.
    FbxScene scene;
    animated(scene);
    scene.nodes[static_cast<size_t>(fbxAddNode(scene, "gen"))].translation = {0.0, 0.0, 3.0};
    Camera camera;
    loadNodeAnimation(&scene, camera.curves, "gen", 1.0f, -1);
    const Mat4 view = camera.update(0.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(view.at(r, c), r == c ? 1.0f : 0.0f) << r << ", " << c;
    EXPECT_EQ(view.at(2, 3), -3.0f);
}
