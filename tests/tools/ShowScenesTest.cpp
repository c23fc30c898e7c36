// Reads every generated scene with our own FBX layer and checks what the show's set-up asks of
// each node: kind, parent, triangles, layer elements, materials, textures on disk, curves.

#include "scene/fbx/FbxImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns an empty string when the variable is unset, so paths then start at "/scenes/" and the
// loads below fail with their messages.
std::string runDir()
{
    const char* dir = std::getenv("TARVEX_RUN_DIR");
    return dir ? dir : "";
}

// Both steps use EXPECT, so a failed open or import does not stop the test. The caller goes on
// with whatever the scene holds.
FbxScene load(const std::string& file)
{
    FbxIOSettings settings{"IOSRoot"};
    FbxImporter importer;
    FbxScene scene;
    std::string path = runDir() + "/scenes/" + file;
    EXPECT_TRUE(importer.initialize(path, &settings)) << path << ": " << importer.lastError;
    EXPECT_TRUE(importer.import(scene)) << path << ": " << importer.lastError;
    return scene;
}

// What a part asks of a mesh node when it loads it.
struct MeshNeeds {
    // Needs a first UV set mapped per polygon vertex, with one index per corner.
    bool uv0 = false;
    // Needs exactly one normal set, mapped per polygon vertex, holding direct values.
    bool normals = false;
    bool diffuse = false;   // a "DiffuseColor" file texture (drawn with Tex0)
    bool lightmap = false;  // a "UVChannel_4" set and an "EmissiveColor" lightmap
    bool edges = false;     // drawn by an edge shader: welded, every edge between two triangles
};

// Fields in order: uv0, normals, diffuse, lightmap, edges. Note that kLightmapped also demands the
// edge check.
const MeshNeeds kStandard{true, true, true, false, false};
const MeshNeeds kStandardEdges{true, true, true, false, true};
const MeshNeeds kLightmapped{true, true, true, true, true};
const MeshNeeds kPositions{false, false, false, false, false};

// The texture file a channel's first texture resolves to, by the show's name rule.
std::string texturePath(const FbxScene& scene, const FbxMaterial& material, const char* channel)
{
    // Only a channel's first texture is resolved; a channel with none yields an empty path.
    std::vector<int> textures = fbxChannelTextures(material, channel);
    if (textures.empty())
        return "";
    std::string file = scene.textures[size_t(textures[0])].fileName;
    // Cuts at the last '/' and falls back to '\\' only when no '/' exists.
    size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        slash = file.find_last_of('\\');
    std::string after = slash == std::string::npos ? file : file.substr(slash + 1);
    // "exr" must occur in the file name itself, not just the directory. For example "maps/b.exr"
    // becomes "textures/lightmaps/b.exr".
    if (file.find("exr") != std::string::npos && after.find("exr") != std::string::npos)
        return "textures/lightmaps/" + after;
    // Any other name keeps its stem and gets ".jpg", so "C:\\maps\\brick.png" becomes
    // "textures/brick.jpg". A name with no dot keeps its whole text before ".jpg".
    size_t dot = after.find_last_of('.');
    return "textures/" + after.substr(0, dot) + ".jpg";
}

void checkMesh(const FbxScene& scene, const FbxNode& node, const MeshNeeds& needs)
{
    SCOPED_TRACE(node.name);
    const FbxMesh* mesh = fbxNodeMesh(scene, node);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(fbxIsTriangleMesh(*mesh));
    // Requires fewer than 65536 control points.
    EXPECT_LT(mesh->controlPoints.size(), 65536u);
    ASSERT_GE(node.materials.size(), 1u);
    ASSERT_EQ(mesh->materialSets.size(), 1u);
    const FbxLayerElement& materialSet = mesh->materialSets[0];
    // There must be exactly one material layer, set either per polygon or once for the whole mesh.
    // Only the per-polygon mode needs one index for each polygon.
    ASSERT_TRUE(materialSet.mappingMode == kFbxMapByPolygon || materialSet.mappingMode == kFbxMapAllSame);
    if (materialSet.mappingMode == kFbxMapByPolygon) {
        EXPECT_EQ(int(materialSet.index.size()), fbxPolygonCount(*mesh));
    }
    // Every material index must point at one of the node's own materials.
    for (int32_t m : materialSet.index)
        EXPECT_TRUE(m >= 0 && size_t(m) < node.materials.size());

    // No corner of any set at exactly (0, 0).
    for (const FbxLayerElement& set : mesh->uvSets)
        for (size_t i = 0; i + 1 < set.direct.size(); i += 2)
            ASSERT_FALSE(set.direct[i] == 0.0 && set.direct[i + 1] == 0.0) << set.name << " entry " << i / 2;
    // Counts all corners of all polygons; a mesh of 10 triangles has 30.
    int corners = int(mesh->polygonVertices.size());
    if (needs.uv0) {
        ASSERT_GE(mesh->uvSets.size(), 1u);
        EXPECT_EQ(mesh->uvSets[0].mappingMode, kFbxMapByPolygonVertex);
        EXPECT_EQ(int(mesh->uvSets[0].index.size()), corners);
    }
    if (needs.normals) {
        ASSERT_EQ(mesh->normalSets.size(), 1u);
        EXPECT_EQ(mesh->normalSets[0].mappingMode, kFbxMapByPolygonVertex);
        EXPECT_EQ(mesh->normalSets[0].referenceMode, kFbxRefDirect);
        // Direct normals store three values per corner, so 30 corners need 90 values.
        EXPECT_EQ(int(mesh->normalSets[0].direct.size()), 3 * corners);
    }
    // Only the node's first material is checked for textures.
    const FbxMaterial& material = scene.materials[size_t(node.materials[0])];
    for (const char* channel : {"DiffuseColor", "EmissiveColor"})
        EXPECT_LE(fbxChannelTextures(material, channel).size(), 2u);
    if (needs.diffuse) {
        std::string path = texturePath(scene, material, "DiffuseColor");
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.find("exr"), std::string::npos) << path;
        EXPECT_TRUE(std::filesystem::exists(runDir() + "/" + path)) << path;
    }
    if (needs.lightmap) {
        // Takes the first UV set with either of the two accepted names, in set order.
        const FbxLayerElement* set = nullptr;
        for (const FbxLayerElement& s : mesh->uvSets)
            if (!set && (s.name == "UVChannel_4" || s.name == "UVChannel_4_2"))
                set = &s;
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->mappingMode, kFbxMapByPolygonVertex);
        EXPECT_EQ(int(set->index.size()), corners);
        std::string path = texturePath(scene, material, "EmissiveColor");
        // rfind with position 0 tests only the prefix, so the lightmap path must begin with the
        // lightmaps folder.
        EXPECT_EQ(path.rfind("textures/lightmaps/", 0), 0u) << path;
        EXPECT_TRUE(std::filesystem::exists(runDir() + "/" + path)) << path;
    }
    if (needs.edges) {
        // Adjacency is found through shared control points: each directed edge once, each with
        // its reverse in a neighbouring triangle.
        std::map<std::pair<int, int>, int> directed;
        // Each triangle (a, b, c) adds a→b, b→c and c→a. A neighbour sharing a and b must list
        // b→a. A direction counted twice marks edges used twice with the same winding, and a
        // missing reverse marks an open edge.
        for (int p = 0; p < fbxPolygonCount(*mesh); ++p)
            for (int k = 0; k < 3; ++k)
                ++directed[{fbxPolygonVertex(*mesh, p, k), fbxPolygonVertex(*mesh, p, (k + 1) % 3)}];
        int unpaired = 0, repeated = 0;
        for (const auto& [edge, count] : directed) {
            repeated += count > 1;
            unpaired += directed.count({edge.second, edge.first}) == 0;

        }
        EXPECT_EQ(repeated, 0);
        EXPECT_EQ(unpaired, 0);
    }
}

// Finds a node by parent chain: "puff1/BERETTA" is BERETTA under puff1 under the root.
const FbxNode* find(const FbxScene& scene, const std::string& path)
{
    // The walk starts at node 0 and looks up each '/'-separated name as a child of the previous
    // match. Any miss returns null.
    int node = 0;
    size_t start = 0;
    // The loop ends at the segment after the last slash, so a path without '/' is a single child
    // lookup under node 0.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = fbxFindChild(scene, node, name);
        if (node < 0)
            return nullptr;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return &scene.nodes[size_t(node)];
}

// Each scene needs exactly one animation stack with one layer. Whether the comment contains
// "Lightwave" must match the flag.
void checkCommon(const FbxScene& scene, bool lightwave)
{
    ASSERT_EQ(scene.animStacks.size(), 1u);
    EXPECT_EQ(scene.animStacks[0].layers.size(), 1u);
    EXPECT_EQ(scene.comment.find("Lightwave") != std::string::npos, lightwave) << scene.comment;
    for (const FbxAnimCurve& curve : scene.curves)
        if (!curve.keys.empty()) {
            // Only the first key of each non-empty curve is checked, and its interpolation value
            // must be 2, 4 or 8.
            int first = fbxKeyInterpolation(curve, 0);
            EXPECT_TRUE(first == 2 || first == 4 || first == 8);
        }
    // No texture outside the lightmaps carries "exr" in its name.
    for (const FbxTexture& t : scene.textures)
        if (t.fileName.find("exr") != std::string::npos) {
            // Any texture whose name contains "exr" must sit under the lightmaps folder.
            EXPECT_EQ(t.fileName.rfind("textures/lightmaps/", 0), 0u) << t.fileName;
        }
}

void expectMesh(const FbxScene& scene, const std::string& path, const MeshNeeds& needs)
{
    const FbxNode* node = find(scene, path);
    // A missing node ends only this helper call; the calling test carries on with its next check.
    ASSERT_NE(node, nullptr) << path;
    checkMesh(scene, *node, needs);
}

void expectCamera(const FbxScene& scene, const std::string& name)
{
    const FbxNode* node = find(scene, name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_NE(fbxNodeCamera(scene, *node), nullptr) << name;
}

void expectLight(const FbxScene& scene)
{
    const FbxNode* node = find(scene, "Light");
    ASSERT_NE(node, nullptr);
    const FbxLight* light = fbxNodeLight(scene, *node);
    ASSERT_NE(light, nullptr);
    // The light must be of type 1 and have positive intensity.
    EXPECT_EQ(light->lightType, 1);
    EXPECT_GT(light->intensity, 0.0);
}

}  // namespace

TEST(ShowScenes, PartOneCardsPlatesCameraAndLight)
{
    FbxScene s = load("scene1u.fbx");
    checkCommon(s, true);
    expectMesh(s, "podloze", kStandard);
    for (int i = 1; i <= 23; ++i)
        expectMesh(s, "kartki" + std::to_string(i), kStandardEdges);
    for (int i = 1; i <= 4; ++i)
        expectMesh(s, "ksywa" + std::to_string(i), {true, true, false, false, true});
    expectMesh(s, "logo", kPositions);
    expectCamera(s, "Camera");
    expectLight(s);
}

TEST(ShowScenes, PartTwoCityWithLightmapsGroundAndSky)
{
    FbxScene s = load("scene2b.fbx");
    checkCommon(s, false);
    const int counts[8] = {4, 10, 13, 7, 10, 7, 7, 7};
    int buildings = 0;
    for (int g = 1; g <= 8; ++g)
        for (int b = 0; b < counts[g - 1]; ++b, ++buildings) {
            char name[16];
            std::snprintf(name, sizeof name, "bud%d_%02d", g, b);
            expectMesh(s, name, kLightmapped);
        }
    EXPECT_EQ(buildings, 65);
    // The city floor is lightmapped but, unlike the buildings, is not checked for edges.
    expectMesh(s, "cityGround", {true, true, true, true, false});
    expectMesh(s, "ground", kStandard);
    expectMesh(s, "skydome", kStandard);
}

TEST(ShowScenes, PartTwoCamerasRocketsAndGenerator)
{
    FbxScene s = load("scene2.fbx");
    checkCommon(s, true);
    for (int c = 1; c <= 9; ++c)
        expectCamera(s, "Camera_(" + std::to_string(c) + ")");
    for (int r = 1; r <= 5; ++r) {
        std::string name = "rakieta_(" + std::to_string(r) + ")";
        expectMesh(s, name, kStandardEdges);
        const FbxNode* node = find(s, name);
        ASSERT_NE(node, nullptr);
        // Only the x component of scaling is checked.
        EXPECT_EQ(node->scaling.x, 1.0);  // rockets keep unit scale
    }

    FbxScene p = load("particles.fbx");
    checkCommon(p, true);
    // The particle puff needs normals only: no UVs, textures or edge check.
    expectMesh(p, "puff1", {false, true, false, false, false});
    expectLight(p);
    const FbxNode* camera = find(p, "ParticleGenCamera");
    ASSERT_NE(camera, nullptr);
    // The puff lies inside the generator camera's depth range (near 0.01, far 10, looking down -z).
    const FbxMesh* puff = fbxNodeMesh(p, *find(p, "puff1"));
    for (const FbxDouble3& c : puff->controlPoints) {
        // With the camera looking down -z, a point 5 units below the camera's z has depth 5. That
        // point passes because it lies inside the open range 0.01 to 10.
        double depth = camera->translation.z - c.z;
        EXPECT_TRUE(depth > 0.01 && depth < 10.0);
    }
}

TEST(ShowScenes, PartThreePistolUnderItsPlacementWithFlashes)
{
    FbxScene s = load("scene3.fbx");
    checkCommon(s, true);
    // In this scene puff1 is the parent node of the pistol and needs only its first UV set.
    expectMesh(s, "puff1", {true, false, false, false, false});
    expectMesh(s, "puff1/BERETTA", kStandardEdges);
    expectMesh(s, "puff1/BERETTA/flash_left", kStandard);
    expectMesh(s, "puff1/BERETTA/flash_front", kStandard);
    expectCamera(s, "Camera");
    expectLight(s);
}

namespace {

// A letter of a word surface: the bounding box of its cells, in the mesh's own coordinates.
struct LetterBox {
    // Holds x and y extents only; the z values are checked separately in the test.
    double x0, x1, y0, y1;
};

// Splits a word surface into letters: cells whose x ranges overlap or touch belong to one.
std::vector<LetterBox> lettersOf(const FbxMesh& mesh)
{
    // Makes one box per polygon. A polygon runs from its start to the next start, and the last one
    // runs to the end of polygonVertices. Empty polygons are skipped.
    std::vector<LetterBox> cells;
    for (size_t p = 0; p < mesh.polygonStarts.size(); ++p) {
        size_t begin = size_t(mesh.polygonStarts[p]);
        size_t end = p + 1 < mesh.polygonStarts.size() ? size_t(mesh.polygonStarts[p + 1]) : mesh.polygonVertices.size();
        if (begin >= end)
            continue;
        LetterBox b{1e9, -1e9, 1e9, -1e9};
        for (size_t i = begin; i < end; ++i) {
            const FbxDouble3& c = mesh.controlPoints[size_t(mesh.polygonVertices[i])];
            b = {std::min(b.x0, c.x), std::max(b.x1, c.x), std::min(b.y0, c.y), std::max(b.y1, c.y)};
        }
        cells.push_back(b);
    }
    // Sorting by left edge lets one pass merge boxes. With "<=", touching cells join: [0,1], [1,2]
    // and [3,4] become the letters [0,2] and [3,4].
    std::sort(cells.begin(), cells.end(), [](const LetterBox& a, const LetterBox& b) { return a.x0 < b.x0; });
    std::vector<LetterBox> letters;
    for (const LetterBox& c : cells) {
        if (!letters.empty() && c.x0 <= letters.back().x1) {
            LetterBox& l = letters.back();
            l = {l.x0, std::max(l.x1, c.x1), std::min(l.y0, c.y0), std::max(l.y1, c.y1)};
        } else {
            letters.push_back(c);
        }
    }
    return letters;
}

}  // namespace

TEST(ShowScenes, PartFourStageWordsAndCameras)
{
    FbxScene s = load("scene4.fbx");
    checkCommon(s, true);
    expectMesh(s, "greets_1", kStandardEdges);
    // Where the spawn filters hide points (open boxes: x0 < x < x1 and y0 < y < y1), by group.
    struct Hidden { int group; double x0, x1, y0, y1; };
    // 1e9 stands for an unbounded side. Group 3 has two regions, everything right of x = 2 and
    // everything above y = 0.2, and a letter may touch neither.
    const Hidden hidden[] = {{1, -0.2, 0.2, -0.1, 0.3},   {3, 2.0, 1e9, -1e9, 1e9},
                             {3, -1e9, 1e9, 0.2, 1e9},    {8, 0.48, 0.94, -0.16, 0.16}};
    const char* words[8] = {"HELLO", "NIGHT", "OWLS", "KEEP", "ON", "MAKING", "SMALL", "WONDERS"};
    for (int g = 1; g <= 8; ++g) {
        std::string name = "greet" + std::to_string(g);
        expectMesh(s, name, kPositions);
        const FbxMesh* mesh = fbxNodeMesh(s, *find(s, name));
        ASSERT_NE(mesh, nullptr);
        // The words lie in the plane of the group.
        for (const FbxDouble3& c : mesh->controlPoints)
            EXPECT_EQ(c.z, 0.0) << name;
        // Every letter is there, and none reaches into a region its group's filters hide.
        std::vector<LetterBox> letters = lettersOf(*mesh);
        // A cell gap splitting a letter, or letters that touch, changes this count and fails it.
        ASSERT_EQ(letters.size(), std::string(words[g - 1]).size()) << name;
        for (size_t l = 0; l < letters.size(); ++l)
            for (const Hidden& h : hidden) {
                const LetterBox& b = letters[l];
                // The comparisons are strict to match the open boxes, so a letter ending exactly
                // on a region's edge does not overlap it.
                bool overlaps = h.group == g && b.x1 > h.x0 && b.x0 < h.x1 && b.y1 > h.y0 && b.y0 < h.y1;
                EXPECT_FALSE(overlaps) << name << " letter " << l + 1 << " of " << words[g - 1];
            }
    }
    expectCamera(s, "Camera_(1)");
    expectCamera(s, "Camera_(2)");
    expectLight(s);
}

TEST(ShowScenes, PartSixRobotRingTowersEndPiecesAndCameras)
{
    FbxScene s = load("scene5.fbx");
    checkCommon(s, true);
    for (const char* name : {"arms_1", "Robot_Warrior", "ring_1", "building_1", "building_glow"})
        expectMesh(s, name, kLightmapped);
    for (const char* name : {"koncowka", "koncowkaTwo"})
        expectMesh(s, name, kStandardEdges);
    for (int c = 1; c <= 6; ++c)
        expectCamera(s, "Camera_(" + std::to_string(c) + ")");
    expectLight(s);
    // The end pieces rest within the strands' reach (128 points, 0.3 apart) of their anchors.
    struct Anchor { const char* piece; double x, y, z; };
    for (Anchor a : {Anchor{"koncowka", 21.0, 52.74, -3.6}, Anchor{"koncowkaTwo", -20.77, 52.74, -3.6}}) {
        const FbxNode* n = find(s, a.piece);
        ASSERT_NE(n, nullptr);
        // The strand is pinned 3.5 units up the piece's local y axis.
        double d = std::hypot(n->translation.x - a.x, n->translation.y + 3.5 * n->scaling.y - a.y, n->translation.z - a.z);
        EXPECT_LT(d, 127 * 0.3) << a.piece;
    }
}

// A second, independent reader: Assimp's command-line tool opens every generated scene.
TEST(ShowScenes, AssimpOpensEveryScene)
{
    // Checks the same seven files the tests above read.
    for (const char* file : {"scene1u.fbx", "scene2b.fbx", "scene2.fbx", "particles.fbx", "scene3.fbx", "scene4.fbx", "scene5.fbx"}) {
        // The path is single-quoted for the shell and all output is discarded; only the exit
        // status is tested.
        std::string command = "assimp info '" + runDir() + "/scenes/" + file + "' > /dev/null 2>&1";
        // std::system returns 0 only when the command succeeds, so any failure to run the tool or
        // open the file fails the test.
        EXPECT_EQ(std::system(command.c_str()), 0) << file;
    }
}
