/*
 * Scatters points over a named mesh's triangles on the host. The polygons are copied into corner
 * triples and each triangle's area is measured. Each triangle then gets floor(area / total ×
 * count) points, placed by uniform barycentric sampling. Points fill positions from the start, so
 * fewer than count may be written.
 */
#include "particles/MeshSpawn.h"

#include "core/CrtRandom.h"
#include "core/Log.h"
#include "scene/fbx/FbxScene.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

struct Triangle {
    Vec4 corner[3];
};

Vec4 controlPoint(const FbxMesh& mesh, int index)
{
    const FbxDouble3& p = mesh.controlPoints[static_cast<size_t>(index)];
    return Vec4{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 0.0f};
}

float unitRandom()
{
    // In [0, 1], both ends included.
    return 0.0f + static_cast<float>(crtRand()) / static_cast<float>(kCrtRandMax);
}

}  // namespace

void spawnParticlesFromMesh(const std::string& meshName, int count, Vec4* positions, const FbxScene* scene)
{
    infoLog << "Spawning particles from mesh " << meshName << std::endl;
    const auto started = std::chrono::steady_clock::now();

    // Searches the children of node 0 by name; a negative result means no match.
    const int node = fbxFindChild(*scene, 0, meshName);
    if (node < 0)
        errorLog << meshName << " not found in scene " << std::endl;
    const FbxMesh* mesh = fbxNodeMesh(*scene, scene->nodes[static_cast<size_t>(node)]);
    if (!mesh)
        errorLog << "spawn: " << meshName << " is not a mesh" << std::endl;
    if (!fbxIsTriangleMesh(*mesh))
        errorLog << meshName << " contains polygons with more than 3 vertices" << std::endl;

    const int polygons = fbxPolygonCount(*mesh);
    std::vector<Triangle> triangles(static_cast<size_t>(polygons));
    for (int i = 0; i < polygons; ++i)
        for (int k = 0; k < 3; ++k) {
            const int index = fbxPolygonVertex(*mesh, i, k);
            if (index < 0 || static_cast<size_t>(index) >= mesh->controlPoints.size())
                errorLog << "spawn: " << meshName << ": polygon " << i << " refers to control point " << index
                         << ", which does not exist" << std::endl;
            triangles[static_cast<size_t>(i)].corner[k] = controlPoint(*mesh, index);
        }

    std::vector<float> areas(triangles.size());
    float total = 0.0f;
    for (size_t i = 0; i < triangles.size(); ++i) {
        areas[i] = triangleArea(triangles[i].corner[0], triangles[i].corner[1], triangles[i].corner[2]);
        total += areas[i];
    }

    // The shares are rounded down, but the single-precision total can fall short of the exact sum
    // of the areas, so the count is also a hard limit on what is written.
    int written = 0;
    for (size_t i = 0; i < triangles.size() && written < count; ++i) {
        // Example: count 1000 with areas 2 and 6 (total 8) gives shares 250 and 750, while a share
        // of 2.7 yields 2 points.
        const double share = static_cast<double>(areas[i]) / static_cast<double>(total) * count;
        if (!(share >= 1.0))
            continue;  // also a degenerate mesh's NaN share
        // Clamping before the cast keeps a share at or above count from overflowing int.
        const int k = share >= static_cast<double>(count) ? count : static_cast<int>(share);
        const Triangle& t = triangles[i];
        for (int j = 0; j < k && written < count; ++j) {
            float a = unitRandom();
            float b = unitRandom();
            // A pair with a + b >= 1 falls outside the triangle and is reflected inside: a 0.7 and
            // b 0.6 become 0.3 and 0.4, making c 0.3.
            if (a + b >= 1.0f) {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            const float c = 1.0f - a - b;
            const Vec4 pa{a * t.corner[0].x, a * t.corner[0].y, a * t.corner[0].z, 0.0f};
            const Vec4 pb{b * t.corner[1].x, b * t.corner[1].y, b * t.corner[1].z, 0.0f};
            const Vec4 pc{c * t.corner[2].x, c * t.corner[2].y, c * t.corner[2].z, 0.0f};
            // The point is the corners weighted by a, b and c, which sum to 1.
            positions[written++] = Vec4{(pa.x + pb.x) + pc.x, (pa.y + pb.y) + pc.y, (pa.z + pb.z) + pc.z, 0.0f};
        }
    }

    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Elapsed seconds, printed to standard output.
    std::cout << elapsed << std::endl;
}
