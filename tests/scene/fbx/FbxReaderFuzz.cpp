// libFuzzer target: any bytes through both readers, the scene builder and every query the scene
// code makes, then the scene through the writer and back. Built with -DTARVEX_FUZZ=ON by clang;
// run by tools/fuzz-fbx.sh.
#include "scene/fbx/FbxFile.h"
#include "scene/fbx/FbxImporter.h"
#include "scene/fbx/FbxSceneBuild.h"

#include <cstddef>
#include <cstdint>

namespace {

void queryEverything(const FbxScene& scene)
{
    for (const FbxNode& node : scene.nodes) {
        fbxNodeMesh(scene, node);
        fbxNodeLight(scene, node);
        fbxNodeCamera(scene, node);
    }
    if (!scene.nodes.empty())
        fbxFindChild(scene, 0, "x");
    for (const FbxMesh& mesh : scene.meshes) {
        int polygons = fbxPolygonCount(mesh);
        fbxIsTriangleMesh(mesh);
        for (int p = 0; p < polygons; ++p)
            for (int k = 0; k < fbxPolygonSize(mesh, p); ++k)
                if (fbxPolygonVertex(mesh, p, k) < 0)
                    __builtin_trap();  // the reader promised every corner is a valid control point
        double out[4];
        for (const auto* sets : {&mesh.uvSets, &mesh.normalSets, &mesh.materialSets})
            for (const FbxLayerElement& e : *sets)
                for (int j = 0; j < static_cast<int>(mesh.polygonVertices.size()); ++j)
                    fbxDirectAt(e, fbxIndexAt(e, j), out);
    }
    for (const FbxMaterial& m : scene.materials) {
        fbxMaterialHasChannel(m, "DiffuseColor");
        fbxChannelTextures(m, "EmissiveColor");
    }
    for (size_t layer = 0; layer < scene.animLayers.size(); ++layer)
        for (size_t node = 0; node < scene.nodes.size(); ++node)
            for (int c = 0; c < 3; ++c)
                if (const FbxAnimCurve* curve = fbxNodeCurve(scene, static_cast<int>(layer), static_cast<int>(node), "Lcl Rotation", c))
                    for (int k = 0; k < static_cast<int>(curve->keys.size()); ++k) {
                        fbxKeyTimeSeconds(*curve, k);
                        fbxKeyInterpolation(*curve, k);
                        fbxKeyRightDerivative(*curve, k);
                    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FbxRecord root;
    std::string error;
    bool ok = fbxIsBinary(bytes) ? fbxReadBinary(bytes, root, error) : fbxReadAscii(bytes, root, error);
    if (!ok) {
        if (error.empty())
            __builtin_trap();  // every failure must say why
        return 0;
    }
    FbxScene scene;
    if (!fbxSceneFromRecords(root, scene, error))
        return 0;
    queryEverything(scene);
    FbxRecord again;
    FbxScene back;
    if (!fbxReadBinary(fbxWriteBinary(fbxSceneToRecords(scene)), again, error) || !fbxSceneFromRecords(again, back, error))
        __builtin_trap();  // what we write from a valid scene must read back
    return 0;
}
