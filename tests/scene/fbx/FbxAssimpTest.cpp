// Files no one here wrote: Assimp (Debian's assimp-utils) exports a small OBJ and a small COLLADA
// scene as binary and ASCII FBX at test time, and the reader must report what Assimp was given.
#include "FbxTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The second triangle reuses OBJ corners 1 and 3, but the fourth texture coordinate (0.25, 0.75)
// belongs only to corner 4. A UV lookup that confuses corners therefore shows up at the last
// corner. All corners share the one normal (0 0 1).
const char* kObj = R"(mtllib quad.mtl
o quad
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0.25 0.75
vn 0 0 1
usemtl brick
f 1/1/1 2/2/1 3/3/1
f 1/1/1 3/3/1 4/4/1
)";

// The test checks only the green diffuse value 0.4. The relative map_Kd path is expected back
// unchanged as the texture's file name.
const char* kMtl = "newmtl brick\nKd 0.8 0.4 0.2\nmap_Kd maps/brick.jpg\n";

// A node "mover" whose X translation goes from 0 to 4 over two seconds, with a child mesh.
const char* kDae = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries><geometry id="tri-mesh" name="tri"><mesh>
    <source id="tri-pos"><float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="tri-verts"><input semantic="POSITION" source="#tri-pos"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#tri-verts" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_animations><animation id="mover-x">
    <source id="in"><float_array id="in-a" count="2">0 2</float_array>
      <technique_common><accessor source="#in-a" count="2" stride="1"><param name="TIME" type="float"/></accessor></technique_common></source>
    <source id="out"><float_array id="out-a" count="2">0 4</float_array>
      <technique_common><accessor source="#out-a" count="2" stride="1"><param name="X" type="float"/></accessor></technique_common></source>
    <source id="interp"><Name_array id="interp-a" count="2">LINEAR LINEAR</Name_array>
      <technique_common><accessor source="#interp-a" count="2" stride="1"><param name="INTERPOLATION" type="name"/></accessor></technique_common></source>
    <sampler id="s"><input semantic="INPUT" source="#in"/><input semantic="OUTPUT" source="#out"/><input semantic="INTERPOLATION" source="#interp"/></sampler>
    <channel source="#s" target="mover/location.X"/>
  </animation></library_animations>
  <library_visual_scenes><visual_scene id="Scene" name="Scene">
    <node id="mover" name="mover" type="NODE"><translate sid="location">0 0 0</translate>
      <node id="child" name="child" type="NODE"><translate sid="location">0 3 0</translate>
        <instance_geometry url="#tri-mesh"/></node></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#Scene"/></scene>
</COLLADA>
)";

// Each test runs once per Assimp export format id listed in the instantiation below: "fbx" for
// binary and "fbxa" for ASCII.
class FbxAssimp : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // When `command -v` finds no assimp, the test is skipped rather than failed. SetUp then
        // returns before dir is set.
        if (std::system("command -v assimp > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "assimp-utils is not installed";
        // The format id is part of the directory name, so the two instantiations never share
        // files.
        dir = fbxTempPath("assimp-" + std::string(GetParam()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // dir is still empty when SetUp skipped, so nothing is removed.
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }
    // Writes the source files, exports `source` with Assimp in the parameter's format, imports it.
    void exportAndImport(const std::string& source, FbxScene& scene)
    {
        // All three sources are written every time. The OBJ's mtllib line needs quad.mtl beside
        // it, and either test may run on its own.
        writeBytes(dir + "/quad.obj", kObj);
        writeBytes(dir + "/quad.mtl", kMtl);
        writeBytes(dir + "/anim.dae", kDae);
        std::string out = dir + "/out.fbx";
        // Changing into dir lets the mtllib line and out.fbx resolve as relative paths. The format
        // id follows -f directly, for example "-ffbxa". Output is discarded, so only the exit
        // status is checked.
        std::string command = "cd " + dir + " && assimp export " + source + " out.fbx -f" + GetParam() + " > /dev/null 2>&1";
        // A fatal assertion here returns only from this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string error;
        ASSERT_TRUE(importFile(out, scene, error)) << error;
    }
    std::string dir;
};

}  // namespace

TEST_P(FbxAssimp, MeshLayersAndMaterialsOfAnObj)
{
    FbxScene scene;
    ASSERT_NO_FATAL_FAILURE(exportAndImport("quad.obj", scene));
    // The search starts at node 0, the root. A negative result means no child had that name.
    int quad = fbxFindChild(scene, 0, "quad");
    ASSERT_GE(quad, 0);
    const FbxMesh* mesh = fbxNodeMesh(scene, scene.nodes[quad]);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(fbxPolygonCount(*mesh), 2);
    EXPECT_TRUE(fbxIsTriangleMesh(*mesh));
    // Assimp de-indexes: corner j of the two triangles is OBJ vertex 1 2 3 1 3 4.
    const double expectedPositions[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    const double expectedUvs[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0.25, 0.75}};
    ASSERT_EQ(mesh->uvSets.size(), 1u);
    ASSERT_EQ(mesh->normalSets.size(), 1u);
    EXPECT_EQ(mesh->uvSets[0].mappingMode, kFbxMapByPolygonVertex);
    EXPECT_EQ(mesh->normalSets[0].mappingMode, kFbxMapByPolygonVertex);
    EXPECT_EQ(mesh->normalSets[0].referenceMode, kFbxRefDirect);
    for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        // j / 3 picks the triangle and j % 3 the corner. For example, j = 5 is polygon 1, corner
        // 2, which must be control point (0, 1).
        const FbxDouble3& p = mesh->controlPoints[static_cast<size_t>(fbxPolygonVertex(*mesh, j / 3, j % 3))];
        EXPECT_DOUBLE_EQ(p.x, expectedPositions[j][0]);
        EXPECT_DOUBLE_EQ(p.y, expectedPositions[j][1]);
        double uv[4], normal[4];
        const FbxLayerElement& uvs = mesh->uvSets[0];
        // Under IndexToDirect the corner goes through the index array first, while Direct uses j
        // as is. Both paths are accepted here.
        fbxDirectAt(uvs, uvs.referenceMode == kFbxRefDirect ? j : fbxIndexAt(uvs, j), uv);
        EXPECT_DOUBLE_EQ(uv[0], expectedUvs[j][0]);
        EXPECT_DOUBLE_EQ(uv[1], expectedUvs[j][1]);
        // Normals use j directly, which relies on the Direct reference mode asserted above.
        fbxDirectAt(mesh->normalSets[0], j, normal);
        EXPECT_DOUBLE_EQ(normal[2], 1.0);
    }
    ASSERT_EQ(mesh->materialSets.size(), 1u);
    ASSERT_EQ(scene.nodes[quad].materials.size(), 1u);
    // The node's material list holds indices into scene.materials.
    const FbxMaterial& brick = scene.materials[static_cast<size_t>(scene.nodes[quad].materials[0])];
    EXPECT_EQ(brick.name, "brick");
    const FbxProperty* diffuse = fbxFindProperty(brick.properties, "DiffuseColor");
    ASSERT_NE(diffuse, nullptr);
    ASSERT_EQ(diffuse->numbers.size(), 3u);
    EXPECT_NEAR(diffuse->numbers[1], 0.4, 1e-6);
    // The texture from map_Kd must arrive connected to the DiffuseColor channel.
    std::vector<int> textures = fbxChannelTextures(brick, "DiffuseColor");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(scene.textures[static_cast<size_t>(textures[0])].fileName, "maps/brick.jpg");
}

TEST_P(FbxAssimp, HierarchyAndCurvesOfAnAnimatedCollada)
{
    FbxScene scene;
    ASSERT_NO_FATAL_FAILURE(exportAndImport("anim.dae", scene));
    int mover = fbxFindChild(scene, 0, "mover");
    ASSERT_GE(mover, 0);
    // The child is looked up under mover rather than the root, so this also checks that the
    // hierarchy survived the export.
    int child = fbxFindChild(scene, mover, "child");
    ASSERT_GE(child, 0);
    // The child's own translate (0 3 0) is checked as its local translation.
    EXPECT_DOUBLE_EQ(scene.nodes[child].translation.y, 3.0);
    EXPECT_NE(fbxNodeMesh(scene, scene.nodes[child]), nullptr);
    ASSERT_EQ(scene.animStacks.size(), 1u);
    ASSERT_EQ(scene.animStacks[0].layers.size(), 1u);
    // Channel 0 of Lcl Translation is X, the one the COLLADA channel targets.
    const FbxAnimCurve* tx = fbxNodeCurve(scene, scene.animStacks[0].layers[0], mover, "Lcl Translation", 0);
    ASSERT_NE(tx, nullptr);
    ASSERT_GE(tx->keys.size(), 2u);
    // These exact float comparisons match the COLLADA output values 0 and 4.
    EXPECT_EQ(tx->keys.front().value, 0.0f);
    EXPECT_EQ(tx->keys.back().value, 4.0f);
    // Assimp 5.2 writes its key times scaled by 1000, so only their order is checked here.
    EXPECT_GT(fbxKeyTimeSeconds(*tx, static_cast<int>(tx->keys.size()) - 1), fbxKeyTimeSeconds(*tx, 0));
}

// The "fbx" and "fbxa" strings become GetParam() in SetUp and in the export command.
INSTANTIATE_TEST_SUITE_P(Formats, FbxAssimp, testing::Values("fbx", "fbxa"));
