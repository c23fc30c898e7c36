#pragma once
// Small in-memory scenes for the mesh tests: two triangles (a, b, c) and (c, b, d) sharing the
// edge b-c, with one UV set, one normal set, one material set and the given materials.

#include "scene/fbx/FbxSceneBuild.h"

#include <string>
#include <vector>

namespace scenetest {

// Adds the two-triangle mesh node under parent and returns the node.
inline int addQuadNode(FbxScene& scene, const std::string& name, int parent = 0,
                       const std::vector<std::string>& materialNames = {"mat"})
{
    const int node = fbxAddNode(scene, name, parent);
    FbxMesh& mesh = scene.meshes[static_cast<size_t>(fbxAddMesh(scene, node))];
    mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}};
    fbxAddPolygon(mesh, {0, 1, 2});
    fbxAddPolygon(mesh, {2, 1, 3});
    FbxLayerElement& uv = fbxAddUvSet(mesh, "map1");
    uv.direct = {0.25, 0.75, 1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    uv.index = {0, 1, 2, 2, 1, 3};
    FbxLayerElement& normals = fbxAddNormalSet(mesh);
    normals.direct = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0.6, 0.8, 0, 0.6, 0.8, 0, 0.6, 0.8};
    fbxAddMaterialSet(mesh);
    for (const std::string& material : materialNames)
        fbxAddMaterial(scene, node, material);
    return node;
}

// A scene with one animation stack and layer, as the loaders require.
inline FbxScene animatedScene()
{
    FbxScene scene;
    fbxAddAnimStack(scene, "Take 001");
    return scene;
}

// The mesh of a node.
inline FbxMesh& nodeMesh(FbxScene& scene, int node)
{
    return scene.meshes[static_cast<size_t>(scene.nodes[static_cast<size_t>(node)].attribute)];
}

}  // namespace scenetest
