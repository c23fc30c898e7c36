/*
 * Builds one FbxScene through the fbxAdd* helpers, each returning an index into the scene's
 * vectors that later calls use to attach data. The result is a group with a box child carrying a
 * three-triangle mesh, two materials and their textures, plus a light node, a camera node and one
 * animation stack with curves. The stack's curves drive the box and the camera.
 */
#pragma once
// A small scene that uses every part of the writer: hierarchy, a mesh with two UV sets, normals
// and two materials by polygon, textures, a light, a camera and curves of every key kind.

#include "scene/fbx/FbxSceneBuild.h"

inline FbxScene makeTestScene()
{
    FbxScene scene;
    scene.comment = "test scene, Lightwave style";
    int group = fbxAddNode(scene, "group");
    scene.nodes[group].translation = {1.0, 2.0, 3.0};
    int box = fbxAddNode(scene, "box", group);
    scene.nodes[box].rotation = {10.0, 20.0, 30.0};
    scene.nodes[box].scaling = {2.0, 2.0, 2.0};
    // The reference stays valid only until scene.meshes grows again, and no later call here adds a
    // mesh.
    FbxMesh& mesh = scene.meshes[fbxAddMesh(scene, box)];
    mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}};
    // Three triangles give nine polygon vertices, the length every per-vertex index and normal
    // list below must match.
    fbxAddPolygon(mesh, {0, 1, 2});
    fbxAddPolygon(mesh, {0, 2, 3});
    fbxAddPolygon(mesh, {3, 2, 4});
    FbxLayerElement& uv = fbxAddUvSet(mesh, "map1");
    // Ten floats make five UV pairs, and the nine indices pick one per polygon vertex.
    uv.direct = {0, 0, 1, 0, 1, 1, 0, 1, 0.25, 0.75};
    uv.index = {0, 1, 2, 0, 2, 3, 3, 2, 4};
    FbxLayerElement& lightmap = fbxAddUvSet(mesh, "UVChannel_4");
    lightmap.direct = {0.5, 0.5, 0.1, 0.2, 0.3, 0.4};
    // The second set has only three pairs (six floats), so its indices stay within 0..2.
    lightmap.index = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    FbxLayerElement& normals = fbxAddNormalSet(mesh);
    for (int i = 0; i < 9; ++i)
        normals.direct.insert(normals.direct.end(), {0.0, 0.0, 1.0});
    FbxLayerElement& materials = fbxAddMaterialSet(mesh, kFbxMapByPolygon);
    // By-polygon mapping takes one material index per triangle, three in all.
    materials.index = {1, 1, 0};
    int wall = fbxAddMaterial(scene, box, "wall");
    fbxAddFileTexture(scene, wall, "DiffuseColor", "C:\\maps\\wall.jpg");
    fbxAddFileTexture(scene, wall, "EmissiveColor", "lm/building_lm.exr");
    int roof = fbxAddMaterial(scene, box, "roof", "lambert");
    scene.materials[roof].properties.push_back({"DiffuseColor", "Color", "", "A", {0.5, 0.25, 1.0}, ""});

    int sun = fbxAddNode(scene, "sun");
    fbxAddLight(scene, sun, 1, {1.0, 0.5, 0.0}, 150.0);
    int cam = fbxAddNode(scene, "Camera01");
    fbxAddCamera(scene, cam, 45.0);

    int layer = fbxAddAnimStack(scene, "Take 001");
    int tx = fbxAddCurve(scene, layer, box, "Lcl Translation", 0);
    fbxAddKey(scene, tx, 0.0, 0.0f, kFbxInterpCubic, 1.0f, 1.0f);
    fbxAddKey(scene, tx, 3.0, 3.0f, kFbxInterpCubic, 1.0f, 0.0f);
    int rz = fbxAddCurve(scene, layer, box, "Lcl Rotation", 2);
    fbxAddKey(scene, rz, 0.0, 0.0f, kFbxInterpLinear);
    // The middle key is constant while its neighbours are linear, so one curve holds mixed
    // interpolation kinds.
    fbxAddKey(scene, rz, 2.0, 90.0f, kFbxInterpConstant);
    fbxAddKey(scene, rz, 4.0, 45.0f, kFbxInterpLinear);
    int sy = fbxAddCurve(scene, layer, cam, "Lcl Scaling", 1);
    for (int k = 0; k < 4; ++k) {
        // Keys fall at times 0, 0.5, 1 and 1.5 with values 0, 1, 4 and 9.
        fbxAddKey(scene, sy, k * 0.5, static_cast<float>(k * k), kFbxInterpCubic);
        // The helper's flags are replaced so each key also carries the auto-tangent flag.
        scene.curves[sy].keys.back().flags = kFbxKeyCubic | kFbxTangentAuto;
    }
    return scene;
}
