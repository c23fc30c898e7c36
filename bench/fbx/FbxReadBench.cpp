// Time to import an FBX scene (read, parse, build the scene), best of five runs.
// Usage: fbx_read_bench [FILE.fbx ...]; without files it writes and reads a synthetic scene of a
// 60k-vertex mesh (about 120k triangles with normals, two UV sets and materials) and 27 curves of
// 1000 keys. The figure to compare with: well under a second per scene, as set-up loads seven.
#include "scene/fbx/FbxImporter.h"
#include "scene/fbx/FbxSceneBuild.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

// Builds a grid mesh with per-corner normals, two UV sets and per-polygon materials, adds four
// textured materials and animation curves, then saves the scene to the temp directory. Returns the
// saved path, or an empty string if saving failed.
std::string writeSyntheticScene()
{
    constexpr int kSide = 245;  // 245 x 245 = 60025 control points
    FbxScene scene;
    scene.comment = "synthetic benchmark scene";
    int node = fbxAddNode(scene, "grid");
    FbxMesh& mesh = scene.meshes[static_cast<size_t>(fbxAddMesh(scene, node))];
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            mesh.controlPoints.push_back({x * 0.1, y * 0.1, (x * y % 7) * 0.01});
    // Each grid cell becomes two triangles: 244 x 244 cells give 119072 polygons and 357216
    // corners.
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            int a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
            fbxAddPolygon(mesh, {a, b, d});
            fbxAddPolygon(mesh, {a, d, c});
        }
    size_t corners = mesh.polygonVertices.size();
    FbxLayerElement& normals = fbxAddNormalSet(mesh);
    fbxAddUvSet(mesh, "map1");
    fbxAddUvSet(mesh, "UVChannel_4");
    FbxLayerElement& uv = mesh.uvSets[0];
    FbxLayerElement& lightmap = mesh.uvSets[1];
    // Normals and both UV sets get one direct entry per polygon corner. Each UV index entry j
    // points at direct entry j, so index and direct stay the same length. The lightmap set stores
    // x and y swapped.
    for (size_t j = 0; j < corners; ++j) {
        normals.direct.insert(normals.direct.end(), {0.0, 0.0, 1.0});
        const FbxDouble3& p = mesh.controlPoints[static_cast<size_t>(mesh.polygonVertices[j])];
        uv.direct.insert(uv.direct.end(), {p.x, p.y});
        uv.index.push_back(static_cast<int32_t>(j));
        lightmap.direct.insert(lightmap.direct.end(), {p.y, p.x});
        lightmap.index.push_back(static_cast<int32_t>(j));
    }
    FbxLayerElement& materials = fbxAddMaterialSet(mesh, kFbxMapByPolygon);
    for (int i = 0; i < fbxPolygonCount(mesh); ++i)
        materials.index.push_back(i * 4 / fbxPolygonCount(mesh));
    for (int m = 0; m < 4; ++m) {
        int material = fbxAddMaterial(scene, node, "material" + std::to_string(m));
        fbxAddFileTexture(scene, material, "DiffuseColor", "textures/m" + std::to_string(m) + ".jpg");
    }
    int layer = fbxAddAnimStack(scene, "Take 001");
    // property[4] is the first letter after "Lcl " (T, R or S). Three properties, three components
    // and two nodes (the grid plus a new mover) give 18 curves, each with keys every 1/30 s.
    for (const char* property : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"})
        for (int c = 0; c < 3; ++c)
            for (int n : {node, fbxAddNode(scene, std::string("mover") + property[4] + std::to_string(c))}) {
                int curve = fbxAddCurve(scene, layer, n, property, c);
                for (int k = 0; k < 1000; ++k)
                    fbxAddKey(scene, curve, k / 30.0, static_cast<float>(k % 17), kFbxInterpCubic, 0.5f, 0.5f);
            }
    std::string path = (std::filesystem::temp_directory_path() / "tarvex-fbx-bench.fbx").string();
    std::string error;
    if (!fbxSaveScene(scene, path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return {};
    }
    return path;
}

void measure(const std::string& path)
{
    FbxIOSettings settings{"IOSRoot"};
    // Starts far above any real time, so the first run always sets best.
    double best = 1e30;
    size_t vertices = 0, polygons = 0, keys = 0;
    // Each run builds a fresh importer and scene, so its time covers initialization, parsing and
    // scene building. Counting happens after the clock stops, and the printed counts are those of
    // the last run.
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        FbxImporter importer;
        FbxScene scene;
        // A failure on any run abandons this file only; main goes on to the next file given.
        if (!importer.initialize(path, &settings) || !importer.import(scene)) {
            std::printf("%s: import failed: %s\n", path.c_str(), importer.lastError.c_str());
            return;
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        vertices = polygons = keys = 0;
        for (const FbxMesh& m : scene.meshes) {
            vertices += m.controlPoints.size();
            polygons += static_cast<size_t>(fbxPolygonCount(m));
        }
        for (const FbxAnimCurve& c : scene.curves)
            keys += c.keys.size();
    }
    std::printf("%s: %zu bytes, %zu control points, %zu polygons, %zu keys: import %.1f ms (best of 5)\n", path.c_str(),
                static_cast<size_t>(std::filesystem::file_size(path)), vertices, polygons, keys, best);
}

}  // namespace

int main(int argc, char** argv)
{
    // Files named on the command line are only read, never deleted; only the synthetic scene is
    // removed after it is measured.
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            measure(argv[i]);
        return 0;
    }
    std::string path = writeSyntheticScene();
    if (path.empty())
        return 1;
    measure(path);
    std::filesystem::remove(path);
    return 0;
}
