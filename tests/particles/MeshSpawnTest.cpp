// Scattering points over a mesh by area: shares per triangle, points inside their triangles and
// spread evenly over them, the last node of a name, the count as a limit, and the fatal cases.

#include "ClTestSupport.h"
#include "core/CrtRandom.h"
#include "particles/MeshSpawn.h"
#include "scene/fbx/FbxSceneBuild.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// A root child `name` whose mesh holds the given triangles (corner lists of three points each).
void addTriangleMesh(FbxScene& scene, const std::string& name, const std::vector<std::array<FbxDouble3, 3>>& triangles)
{
    FbxMesh& mesh = scene.meshes[static_cast<size_t>(fbxAddMesh(scene, fbxAddNode(scene, name)))];
    for (const auto& t : triangles) {
        const auto base = static_cast<int32_t>(mesh.controlPoints.size());
        mesh.controlPoints.insert(mesh.controlPoints.end(), t.begin(), t.end());
        fbxAddPolygon(mesh, {base, base + 1, base + 2});
    }
}

// Whether p lies in the right triangle with its right angle at (ox, oy) and legs along +x and +y.
bool insideRightTriangle(const Vec4& p, float ox, float oy, float legX, float legY)
{
    const float u = (p.x - ox) / legX, v = (p.y - oy) / legY;
    return u >= -1e-5f && v >= -1e-5f && u + v <= 1.0f + 1e-5f;
}

std::string spawnCapturingStdout(const std::string& name, int count, Vec4* positions, const FbxScene& scene)
{
    testing::internal::CaptureStdout();
    spawnParticlesFromMesh(name, count, positions, &scene);
    return testing::internal::GetCapturedStdout();
}

std::string deathOutputPath(const std::string& name)
{
    const char* binaryDir = std::getenv("TARVEX_BINARY_DIR");
    const auto dir = std::filesystem::path(binaryDir ? binaryDir : "/tmp") / "tests" / "particles" / "scratch";
    std::filesystem::create_directories(dir);
    return (dir / (name + ".txt")).string();
}


}  // namespace

TEST(MeshSpawnTest, AreasOneAndThreeShareTenPointsTwoAndSeven)
{
    FbxScene scene;
    // Right triangles with legs sqrt(2) and sqrt(6): areas 1 and 3, far apart.
    const double a = std::sqrt(2.0), b = std::sqrt(6.0);
    addTriangleMesh(scene, "pair", {{{{0, 0, 0}, {a, 0, 0}, {0, a, 0}}}, {{{10, 0, 0}, {10 + b, 0, 0}, {10, b, 0}}}});
    std::vector<Vec4> positions(10, Vec4{-7, -7, -7, -7});
    crtSrand(1);
    const std::string output = spawnCapturingStdout("pair", 10, positions.data(), scene);

    int first = 0, second = 0;
    for (int i = 0; i < 9; ++i) {
        const Vec4& p = positions[static_cast<size_t>(i)];
        EXPECT_EQ(p.w, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        first += insideRightTriangle(p, 0, 0, float(a), float(a));
        second += insideRightTriangle(p, 10, 0, float(b), float(b));
    }
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 7);
    EXPECT_EQ(positions[9].x, -7.0f) << "the tenth entry keeps what it held";

    // The log line, then the time taken as a bare number.
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Spawning particles from mesh pair");
    std::getline(lines, line);
    char* end = nullptr;
    const double seconds = std::strtod(line.c_str(), &end);
    EXPECT_TRUE(end && *end == '\0' && !line.empty()) << line;
    EXPECT_GE(seconds, 0.0);
}

TEST(MeshSpawnTest, PointsSpreadEvenlyOverEachTriangleInProportionToArea)
{
    FbxScene scene;
    // Three disjoint right triangles with areas 1, 2 and 5, exact in single precision.
    const std::vector<float> legX = {1.0f, 2.0f, 2.0f};
    const std::vector<float> legY = {2.0f, 2.0f, 5.0f};
    const std::vector<float> origins = {0.0f, 10.0f, 20.0f};
    std::vector<std::array<FbxDouble3, 3>> triangles;
    for (size_t i = 0; i < legX.size(); ++i)
        triangles.push_back({{{origins[i], 0, 0}, {origins[i] + legX[i], 0, 0}, {origins[i], legY[i], 0}}});
    addTriangleMesh(scene, "three", triangles);
    constexpr int kCount = 80000;
    std::vector<Vec4> positions(kCount, Vec4{-1, -1, -1, -1});
    spawnCapturingStdout("three", kCount, positions.data(), scene);

    std::vector<int> perTriangle(3, 0);
    std::vector<int> inCorner(3, 0);  // in the half-size sub-triangle at the right angle: a quarter of the area
    for (const Vec4& p : positions)
        for (size_t t = 0; t < 3; ++t)
            if (insideRightTriangle(p, origins[t], 0, legX[t], legY[t])) {
                ++perTriangle[t];
                inCorner[t] += insideRightTriangle(p, origins[t], 0, legX[t] / 2, legY[t] / 2);
            }
    EXPECT_EQ(perTriangle[0], 10000);
    EXPECT_EQ(perTriangle[1], 20000);
    EXPECT_EQ(perTriangle[2], 50000);
    for (size_t t = 0; t < 3; ++t) {
        const double n = perTriangle[t];
        const double sigma = std::sqrt(n * 0.25 * 0.75);
        EXPECT_NEAR(inCorner[t], n * 0.25, 5 * sigma) << "triangle " << t;
    }
}

TEST(MeshSpawnTest, LaterNodeOfTheNameWins)
{
    FbxScene scene;
    addTriangleMesh(scene, "dup", {{{{0, 0, 100}, {1, 0, 100}, {0, 1, 100}}}});
    addTriangleMesh(scene, "dup", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}});
    std::vector<Vec4> positions(8, Vec4{-5, -5, -5, -5});
    spawnCapturingStdout("dup", 8, positions.data(), scene);
    for (const Vec4& p : positions)
        EXPECT_EQ(p.z, 0.0f) << "points come from the later node";
}

TEST(MeshSpawnTest, MissingNodeAndNonTriangleMeshAreFatal)
{
    FbxScene scene;
    FbxMesh& quad = scene.meshes[static_cast<size_t>(fbxAddMesh(scene, fbxAddNode(scene, "quad")))];
    quad.controlPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    fbxAddPolygon(quad, {0, 1, 2, 3});
    std::vector<Vec4> positions(4);
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {{"absent", "Critical Error\nabsent not found in scene \n"},
                          {"quad", "Critical Error\nquad contains polygons with more than 3 vertices\n"}};
    for (const Case& c : cases) {
        const std::string out = deathOutputPath(std::string("spawn-") + c.name);
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout))
                    std::_Exit(9);
                spawnParticlesFromMesh(c.name, 4, positions.data(), &scene);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_NE(readWholeFile(out).find(c.message), std::string::npos) << readWholeFile(out);
    }
}
