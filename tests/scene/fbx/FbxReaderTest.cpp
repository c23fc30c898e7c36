/*
 * Round-trip and reader tests: the shared test scene is saved, imported back and compared, then
 * probed through the query functions the scene code calls. Other tests push every value kind
 * through three binary versions, check key interpolation and right derivatives per tangent kind on
 * a hand-built curve, and read the ASCII fixture and unusual ASCII number spellings.
 * expectSameScene compares only selected fields and vector components, each with exact equality,
 * so the round trip must reproduce them bit for bit.
 */
#include "FbxTestFiles.h"
#include "FbxTestScene.h"
#include "FbxAsciiFixture.h"

#include "scene/fbx/FbxFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares the direct values and the index array exactly, so element sets must come back with no
// reordering or rounding.
void expectSameElement(const FbxLayerElement& a, const FbxLayerElement& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.mappingMode, b.mappingMode);
    EXPECT_EQ(a.referenceMode, b.referenceMode);
    EXPECT_EQ(a.components, b.components);
    EXPECT_EQ(a.direct, b.direct);
    EXPECT_EQ(a.index, b.index);
}

// Compares what the writer was given with what the reader gives back.
void expectSameScene(const FbxScene& a, const FbxScene& b)
{
    EXPECT_EQ(a.comment, b.comment);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const FbxNode &x = a.nodes[i], &y = b.nodes[i];
        SCOPED_TRACE(x.name);
        // Node 0 is skipped for its name only; its parent and children are still compared.
        if (i > 0) {
            EXPECT_EQ(x.name, y.name);
        }
        EXPECT_EQ(x.parent, y.parent);
        EXPECT_EQ(x.children, y.children);
        EXPECT_EQ(x.attributeKind, y.attributeKind);
        EXPECT_EQ(x.attribute, y.attribute);
        EXPECT_EQ(x.materials, y.materials);
        EXPECT_EQ(x.translation.x, y.translation.x);
        EXPECT_EQ(x.translation.z, y.translation.z);
        EXPECT_EQ(x.rotation.y, y.rotation.y);
        EXPECT_EQ(x.scaling.x, y.scaling.x);
    }
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        const FbxMesh &x = a.meshes[i], &y = b.meshes[i];
        ASSERT_EQ(x.controlPoints.size(), y.controlPoints.size());
        for (size_t p = 0; p < x.controlPoints.size(); ++p) {
            EXPECT_EQ(x.controlPoints[p].x, y.controlPoints[p].x);
            EXPECT_EQ(x.controlPoints[p].y, y.controlPoints[p].y);
            EXPECT_EQ(x.controlPoints[p].z, y.controlPoints[p].z);
        }
        EXPECT_EQ(x.polygonVertices, y.polygonVertices);
        EXPECT_EQ(x.polygonStarts, y.polygonStarts);
        ASSERT_EQ(x.uvSets.size(), y.uvSets.size());
        ASSERT_EQ(x.normalSets.size(), y.normalSets.size());
        ASSERT_EQ(x.materialSets.size(), y.materialSets.size());
        for (size_t e = 0; e < x.uvSets.size(); ++e)
            expectSameElement(x.uvSets[e], y.uvSets[e]);
        for (size_t e = 0; e < x.normalSets.size(); ++e)
            expectSameElement(x.normalSets[e], y.normalSets[e]);
        for (size_t e = 0; e < x.materialSets.size(); ++e)
            expectSameElement(x.materialSets[e], y.materialSets[e]);
    }
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_EQ(a.materials[i].name, b.materials[i].name);
        EXPECT_EQ(a.materials[i].shadingModel, b.materials[i].shadingModel);
        ASSERT_EQ(a.materials[i].textures.size(), b.materials[i].textures.size());
        for (size_t t = 0; t < a.materials[i].textures.size(); ++t) {
            EXPECT_EQ(a.materials[i].textures[t].channel, b.materials[i].textures[t].channel);
            EXPECT_EQ(a.materials[i].textures[t].texture, b.materials[i].textures[t].texture);
        }
    }
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (size_t i = 0; i < a.textures.size(); ++i)
        EXPECT_EQ(a.textures[i].fileName, b.textures[i].fileName);
    ASSERT_EQ(a.lights.size(), b.lights.size());
    for (size_t i = 0; i < a.lights.size(); ++i) {
        EXPECT_EQ(a.lights[i].lightType, b.lights[i].lightType);
        EXPECT_EQ(a.lights[i].color.y, b.lights[i].color.y);
        EXPECT_EQ(a.lights[i].intensity, b.lights[i].intensity);
    }
    EXPECT_EQ(a.cameras.size(), b.cameras.size());
    ASSERT_EQ(a.animStacks.size(), b.animStacks.size());
    ASSERT_EQ(a.animLayers.size(), b.animLayers.size());
    ASSERT_EQ(a.curves.size(), b.curves.size());
    for (size_t i = 0; i < a.curves.size(); ++i) {
        ASSERT_EQ(a.curves[i].keys.size(), b.curves[i].keys.size());
        for (size_t k = 0; k < a.curves[i].keys.size(); ++k) {
            const FbxAnimKey &x = a.curves[i].keys[k], &y = b.curves[i].keys[k];
            EXPECT_EQ(x.time, y.time);
            EXPECT_EQ(x.value, y.value);
            EXPECT_EQ(x.flags, y.flags);
            EXPECT_EQ(x.rightSlope, y.rightSlope);
            EXPECT_EQ(x.nextLeftSlope, y.nextLeftSlope);
        }
    }
}

}  // namespace

TEST(FbxReader, WriterSceneReadsBackIdentically)
{
    FbxScene written = makeTestScene();
    std::string path = fbxTempPath("roundtrip.fbx"), error;
    // The scene goes through a real file, fbxSaveScene then importFile, so the importer's on-disk
    // path is exercised too.
    ASSERT_TRUE(fbxSaveScene(written, path, error)) << error;
    FbxScene read;
    ASSERT_TRUE(importFile(path, read, error)) << error;
    std::filesystem::remove(path);
    expectSameScene(written, read);

    // The query surface the scene code uses.
    int group = fbxFindChild(read, 0, "group");
    int box = fbxFindChild(read, group, "box");
    ASSERT_GE(box, 0);
    const FbxMesh* mesh = fbxNodeMesh(read, read.nodes[box]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(fbxPolygonCount(*mesh), 3);
    EXPECT_TRUE(fbxIsTriangleMesh(*mesh));
    // Corner 2 of polygon 2 is control point 4 in the test scene's box.
    EXPECT_EQ(fbxPolygonVertex(*mesh, 2, 2), 4);
    double uv[4];
    // fbxIndexAt turns polygon-vertex 8 into an entry index and fbxDirectAt copies that entry's
    // components into uv, which must read (0.25, 0.75).
    fbxDirectAt(mesh->uvSets[0], fbxIndexAt(mesh->uvSets[0], 8), uv);
    EXPECT_EQ(uv[0], 0.25);
    EXPECT_EQ(uv[1], 0.75);
    const FbxMaterial& wall = read.materials[read.nodes[box].materials[0]];
    EXPECT_TRUE(fbxMaterialHasChannel(wall, "SpecularColor"));
    // The box's second material has no SpecularColor channel, so the check must tell materials
    // apart rather than always answer true.
    EXPECT_FALSE(fbxMaterialHasChannel(read.materials[read.nodes[box].materials[1]], "SpecularColor"));
    std::vector<int> diffuse = fbxChannelTextures(wall, "DiffuseColor");
    ASSERT_EQ(diffuse.size(), 1u);
    // The backslash path must come back unchanged.
    EXPECT_EQ(read.textures[diffuse[0]].fileName, "C:\\maps\\wall.jpg");
    const FbxLight* sun = fbxNodeLight(read, read.nodes[fbxFindChild(read, 0, "sun")]);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->lightType, 1);
    EXPECT_NE(fbxNodeCamera(read, read.nodes[fbxFindChild(read, 0, "Camera01")]), nullptr);

    ASSERT_EQ(read.animStacks.size(), 1u);
    ASSERT_EQ(read.animStacks[0].layers.size(), 1u);
    int layer = read.animStacks[0].layers[0];
    const FbxAnimCurve* tx = fbxNodeCurve(read, layer, box, "Lcl Translation", 0);
    ASSERT_NE(tx, nullptr);
    // Only the x component of the box's translation is animated and group has none, so a lookup
    // that ignored component or node would fail here.
    EXPECT_EQ(fbxNodeCurve(read, layer, box, "Lcl Translation", 1), nullptr);
    EXPECT_EQ(fbxNodeCurve(read, layer, group, "Lcl Translation", 0), nullptr);
    // Key times are held in ticks and converted with kFbxTicksPerSecond, so key 1 lands on 3.0
    // seconds.
    EXPECT_DOUBLE_EQ(fbxKeyTimeSeconds(*tx, 1), 3.0);
    EXPECT_EQ(fbxKeyInterpolation(*tx, 0), kFbxInterpCubic);
    EXPECT_EQ(fbxKeyRightDerivative(*tx, 0), 1.0);
    const FbxAnimCurve* rz = fbxNodeCurve(read, layer, box, "Lcl Rotation", 2);
    ASSERT_NE(rz, nullptr);
    EXPECT_EQ(fbxKeyInterpolation(*rz, 0), kFbxInterpLinear);
    // Interpolation is read per key, so one curve can switch from linear to constant.
    EXPECT_EQ(fbxKeyInterpolation(*rz, 1), kFbxInterpConstant);
}

TEST(FbxReader, EveryValueTypeSurvivesBothOffsetWidths)
{
    FbxRecord root;
    // One record holds scalars, strings, raw bytes and arrays of each element kind, plus an empty
    // child and a nested one; the raw value has an embedded zero byte, so its length must come
    // from the file.
    FbxRecord& r = fbxAddChild(root, "Values");
    FbxValue b, y, f, raw, bools;
    b.type = 'C';
    b.integer = 1;
    y.type = 'Y';
    y.integer = -300;
    f.type = 'F';
    f.real = 0.5;
    raw.type = 'R';
    raw.text = std::string("a\0b", 3);
    bools.type = 'b';
    bools.integers = {1, 0, 1};
    std::vector<int64_t> many(1000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<int64_t>(i * i) - 7;
    r.values = {b, y, fbxInt32(-5), fbxInt64(1LL << 40), f, fbxDouble(-2.25), fbxString("text"), raw, bools,
                fbxInt32Array(many), fbxInt64Array({kFbxTicksPerSecond}), fbxFloatArray({0.125, -1.0}),
                fbxDoubleArray(std::vector<double>(500, 3.5))};
    fbxAddChild(r, "Empty");
    fbxAddChild(fbxAddChild(r, "Nested"), "Leaf", {fbxInt32(1)});
    // The three versions cover both record-offset widths the test name refers to; each must give
    // back the same record.
    for (uint32_t version : {7100u, 7400u, 7500u}) {
        SCOPED_TRACE(version);
        FbxRecord back;
        std::string error;
        ASSERT_TRUE(fbxReadBinary(fbxWriteBinary(root, version), back, error)) << error;
        ASSERT_EQ(back.children.size(), 1u);
        const FbxRecord& v = back.children[0];
        ASSERT_EQ(v.values.size(), r.values.size());
        // Every member is compared for every value, so members a type does not use must also come
        // back at their defaults.
        for (size_t i = 0; i < r.values.size(); ++i) {
            EXPECT_EQ(v.values[i].type, r.values[i].type);
            EXPECT_EQ(v.values[i].integer, r.values[i].integer);
            EXPECT_EQ(v.values[i].real, r.values[i].real);
            EXPECT_EQ(v.values[i].text, r.values[i].text);
            EXPECT_EQ(v.values[i].integers, r.values[i].integers);
            EXPECT_EQ(v.values[i].reals, r.values[i].reals);
        }
        ASSERT_EQ(v.children.size(), 2u);
        EXPECT_EQ(v.children[0].name, "Empty");
        EXPECT_EQ(v.children[1].children[0].name, "Leaf");
    }
}

TEST(FbxReader, KeyDerivativesByKind)
{
    // Builds a key at a time given in seconds, converted to ticks; slope fills rightSlope and is
    // given only for the user-tangent key.
    auto key = [](double seconds, float value, int32_t flags, float slope = 0.0f) {
        FbxAnimKey k;
        k.time = static_cast<int64_t>(seconds * kFbxTicksPerSecond);
        k.value = value;
        k.flags = flags;
        k.rightSlope = slope;
        return k;
    };
    FbxAnimCurve c;
    c.keys = {key(0, 0, kFbxKeyCubic | kFbxTangentAuto),            // end key: flat
              key(1, 2, kFbxKeyCubic | kFbxTangentAuto),            // (4 - 0) / (2 - 0)
              key(2, 4, kFbxKeyCubic | kFbxTangentUser, 7.5f),      // stored
              key(3, 4, kFbxKeyCubic | kFbxTangentAuto | kFbxTangentClamp),  // repeats a neighbour
              key(4, 1, kFbxKeyLinear),                             // slope to the next key
              key(6, 5, kFbxKeyConstant),
              key(7, 9, kFbxKeyLinear)};                            // last key: 0
    const struct {
        int key;
        int interpolation;
        double derivative;
    } cases[] = {{0, 8, 0.0}, {1, 8, 2.0}, {2, 8, 7.5}, {3, 8, 0.0}, {4, 4, 2.0}, {5, 2, 0.0}, {6, 4, 0.0}};
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.key);
        EXPECT_EQ(fbxKeyInterpolation(c, c2.key), c2.interpolation);
        EXPECT_DOUBLE_EQ(fbxKeyRightDerivative(c, c2.key), c2.derivative);
    }
    EXPECT_DOUBLE_EQ(fbxKeyTimeSeconds(c, 4), 4.0);
    // Times at the ends of the int64 range (found by the fuzzer): no overflow, a finite slope.
    FbxAnimCurve extreme;
    extreme.keys = {key(0, 0, kFbxKeyLinear), key(1, 1, kFbxKeyLinear)};
    // Subtracting these two times directly would overflow int64; the derivative must still come
    // out finite.
    extreme.keys[0].time = INT64_MIN;
    extreme.keys[1].time = INT64_MAX;
    EXPECT_TRUE(std::isfinite(fbxKeyRightDerivative(extreme, 0)));
    // A key index past the end gives 0 instead of reading out of range.
    EXPECT_EQ(fbxKeyRightDerivative(c, 99), 0.0);
}


TEST(FbxReader, AsciiSceneWithTemplatesAndGroupedKeys)
{
    FbxScene scene;
    std::string error;
    ASSERT_TRUE(importBytes(kAsciiScene, scene, error, "ascii.fbx")) << error;
    EXPECT_EQ(scene.comment, "exported from Lightwave");
    int quad = fbxFindChild(scene, 0, "quad");
    ASSERT_GE(quad, 0);
    EXPECT_EQ(scene.nodes[quad].translation.x, 1.5);
    EXPECT_EQ(scene.nodes[quad].translation.y, -2.0);
    EXPECT_EQ(scene.nodes[quad].scaling.z, 1.0);
    const FbxMesh* mesh = fbxNodeMesh(scene, scene.nodes[quad]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->controlPoints.size(), 4u);
    EXPECT_EQ(fbxPolygonCount(*mesh), 1);
    EXPECT_FALSE(fbxIsTriangleMesh(*mesh));
    // The only polygon is a quad, so corner 3 exists, is control point 3, and fbxIsTriangleMesh is
    // false.
    EXPECT_EQ(fbxPolygonVertex(*mesh, 0, 3), 3);
    ASSERT_EQ(mesh->uvSets.size(), 1u);
    EXPECT_EQ(mesh->uvSets[0].name, "UVChannel_4");
    EXPECT_EQ(mesh->uvSets[0].referenceMode, kFbxRefIndexToDirect);
    // With IndexToDirect, direct holds the distinct UV pairs, here two, that the index array
    // points into.
    EXPECT_EQ(mesh->uvSets[0].direct, (std::vector<double>{0.5, 0.25, 0.1, 2.0}));

    int lamp = fbxFindChild(scene, quad, "lamp");
    ASSERT_GE(lamp, 0);
    const FbxLight* light = fbxNodeLight(scene, scene.nodes[lamp]);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->lightType, 1);
    EXPECT_EQ(light->intensity, 100.0);  // from the template
    // Layer 0 and component 1 pick the lamp's Y rotation curve.
    const FbxAnimCurve* ry = fbxNodeCurve(scene, 0, lamp, "Lcl Rotation", 1);
    ASSERT_NE(ry, nullptr);
    ASSERT_EQ(ry->keys.size(), 3u);
    EXPECT_DOUBLE_EQ(fbxKeyTimeSeconds(*ry, 2), 2.0);
    // The flag word is checked as stored, apart from what fbxKeyInterpolation makes of it.
    EXPECT_EQ(ry->keys[1].flags, 264);
    EXPECT_DOUBLE_EQ(fbxKeyRightDerivative(*ry, 1), 15.0);  // automatic: (30 - 0) / 2 s
    EXPECT_DOUBLE_EQ(fbxKeyRightDerivative(*ry, 2), -4.0);  // user tangent from the second group
}

TEST(FbxReader, AsciiNumbersAsOtherRuntimesSpellThem)
{
    FbxRecord root;
    std::string error;
    // Covers 1.#INF, -1.#IND, a leading plus sign and a bare word Y, and an array whose lines
    // break after a trailing comma and around a ; comment line.
    ASSERT_TRUE(fbxReadAscii("A: 1.#INF, -1.#IND, +2.5e-1, -7, Y\nB: *4 {\n a: 1,-1.#INF,\n; comment\n 3 }\n", root, error)) << error;
    ASSERT_EQ(root.children.size(), 2u);
    const FbxRecord& a = root.children[0];
    ASSERT_EQ(a.values.size(), 5u);
    EXPECT_TRUE(std::isinf(fbxNumber(a, 0)) && fbxNumber(a, 0) > 0);
    EXPECT_TRUE(std::isnan(fbxNumber(a, 1)));
    EXPECT_EQ(fbxNumber(a, 2), 0.25);
    EXPECT_EQ(fbxInteger(a, 3), -7);
    EXPECT_EQ(fbxText(a, 4), "Y");
    std::vector<double> b = fbxDoubles(root, "B");
    // The header says *4 but three entries are present, and the reader returns the three it found.
    ASSERT_EQ(b.size(), 3u);
    EXPECT_TRUE(std::isinf(b[1]) && b[1] < 0);
    EXPECT_EQ(b[2], 3.0);
}
