// The generated meshes placed by the show's own model matrices (axis modes, the buildings' fixed
// orientation, the city floor's forced mode): buildings stand upright on the streets, the floor
// faces up, the strands' end pieces stay within reach of their anchors.

#include "scene/Mesh.h"
#include "scene/fbx/FbxImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

FbxScene* load(const std::string& file)
{
    static FbxIOSettings settings{"IOSRoot"};
    FbxImporter importer;
    auto* scene = new FbxScene;
    std::string path = std::string(std::getenv("TARVEX_RUN_DIR")) + "/scenes/" + file;
    EXPECT_TRUE(importer.initialize(path, &settings) && importer.import(*scene)) << path;
    return scene;
}

Vec3 transform(const Mat4& m, const Vec3& p)
{
    Vec4 r = mulMat4Vec4(m, {p.x, p.y, p.z, 1.0f});
    return {r.x, r.y, r.z};
}

// World-space bounds of a loaded mesh's corners under a model matrix.
void worldBounds(const Mesh& mesh, const Mat4& m, Vec3& lo, Vec3& hi)
{
    lo = {1e9f, 1e9f, 1e9f};
    hi = {-1e9f, -1e9f, -1e9f};
    const MeshAttribute& positions = mesh.attributes[0];
    for (int i = 0; i < positions.count; ++i) {
        const float* p = &positions.data[size_t(i) * 3];
        Vec3 w = transform(m, {p[0], p[1], p[2]});
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
}

}  // namespace

TEST(ShowPlacement, BuildingsStandOnTheStreetsAndTheFloorFacesUp)
{
    FbxScene* scene = load("scene2b.fbx");
    const int counts[8] = {4, 10, 13, 7, 10, 7, 7, 7};
    for (int g = 1; g <= 8; ++g)
        for (int b = 0; b < counts[g - 1]; ++b) {
            char name[16];
            std::snprintf(name, sizeof name, "bud%d_%02d", g, b);
            Mesh mesh;
            mesh.loadFromFbx(scene, name, 0, "null", "null", {0});
            Vec3 lo, hi;
            worldBounds(mesh, mesh.modelMatrix(10.0f, true, false), lo, hi);
            EXPECT_NEAR(lo.y, 0.0f, 1e-3f) << name;  // on the ground, not under or above it
            EXPECT_GT(hi.y, 10.0f) << name;
            EXPECT_TRUE(lo.x > -128 && hi.x < 128 && lo.z > -128 && hi.z < 128) << name;
        }
    Mesh floor;
    floor.loadFromFbx(scene, "cityGround", 0, "null", "null", {0, 2});
    Vec3 lo, hi;
    worldBounds(floor, floor.modelMatrix(10.0f, false, false), lo, hi);
    EXPECT_NEAR(lo.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hi.y, 0.0f, 1e-3f);
    EXPECT_NEAR(lo.x, -128.0f, 1e-2f);
    EXPECT_NEAR(hi.z, 128.0f, 1e-2f);
    delete scene;
}

TEST(ShowPlacement, EndPiecesStayWithinTheStrandsReach)
{
    FbxScene* scene = load("scene5.fbx");
    struct Piece { const char* name; Vec3 anchor; };
    for (Piece p : {Piece{"koncowka", {21.0f, 52.74f, -3.6f}}, Piece{"koncowkaTwo", {-20.77f, 52.74f, -3.6f}}}) {
        Mesh mesh;
        mesh.loadFromFbx(scene, p.name, 0, "null", "null", {0});
        for (float t = 0.0f; t <= 66.0f; t += 0.25f) {
            // The pinned end: the piece's translation plus 3.5 along its local y axis.
            Mat4 m = mesh.modelMatrix(t, false, false);
            Vec3 pin{m.m[12] + 3.5f * m.m[4], m.m[13] + 3.5f * m.m[5], m.m[14] + 3.5f * m.m[6]};
            float d = std::sqrt((pin.x - p.anchor.x) * (pin.x - p.anchor.x) + (pin.y - p.anchor.y) * (pin.y - p.anchor.y) +
                                (pin.z - p.anchor.z) * (pin.z - p.anchor.z));
            EXPECT_LT(d, 127 * 0.3f) << p.name << " at " << t;
            EXPECT_GT(pin.y, 0.0f) << p.name << " at " << t;
        }
    }
    delete scene;
}
