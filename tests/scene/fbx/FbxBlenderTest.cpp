// Files no one here wrote, second tool: Blender's FBX exporter (binary 7.4) run in the background on
// a scene built by a small script at test time. Skipped when Blender is not installed: it is too
// large a package for CI, so this runs where a developer has it.
#include "FbxTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Builds: "group" at (1, 2, 3) with child "quad" (two triangles, UV set "map1", material "brick"
// with an image texture on its base colour, X translation keyed 0 at frame 0 and 4 at frame 48 of
// 24 fps), a sun light "sun" of colour (1, 0.5, 0) and a camera "Camera01". Exported without axis
// conversion, in centimetres (FBX's unit) so the values arrive as given.
const char* kScript = R"(import bpy, sys
out = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 24
scene.unit_settings.scale_length = 0.01
mesh = bpy.data.meshes.new("quadMesh")
mesh.from_pydata([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], [], [(0, 1, 2), (0, 2, 3)])
uv = mesh.uv_layers.new(name="map1")
for i, c in enumerate([(0, 0), (1, 0), (1, 1), (0, 0), (1, 1), (0.25, 0.75)]):
    uv.data[i].uv = c
mat = bpy.data.materials.new("brick")
mat.use_nodes = True
bsdf = mat.node_tree.nodes["Principled BSDF"]
tex = mat.node_tree.nodes.new("ShaderNodeTexImage")
img = bpy.data.images.new("brick", 4, 4)
img.source = 'FILE'
img.filepath = "/maps/brick.jpg"
tex.image = img
mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
mesh.materials.append(mat)
group = bpy.data.objects.new("group", None)
group.location = (1, 2, 3)
quad = bpy.data.objects.new("quad", mesh)
quad.parent = group
sun = bpy.data.objects.new("sun", bpy.data.lights.new("sunLight", 'SUN'))
sun.data.color = (1.0, 0.5, 0.0)
cam = bpy.data.objects.new("Camera01", bpy.data.cameras.new("camData"))
for o in (group, quad, sun, cam):
    scene.collection.objects.link(o)
quad.location = (0, 0, 0)
quad.keyframe_insert("location", index=0, frame=0)
quad.location.x = 4
quad.keyframe_insert("location", index=0, frame=48)
scene.frame_start, scene.frame_end = 0, 48
bpy.ops.export_scene.fbx(filepath=out, axis_forward='Y', axis_up='Z', apply_scale_options='FBX_SCALE_NONE',
                         bake_anim=True, path_mode='ABSOLUTE')
)";

}  // namespace

TEST(FbxBlender, ReadsWhatBlenderExports)
{
    if (std::system("command -v blender > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "Blender is not installed";
    std::string script = fbxTempPath("blender.py"), out = fbxTempPath("blender.fbx");
    writeBytes(script, kScript);
    std::string command = "blender --background --factory-startup --python " + script + " -- " + out + " > /dev/null 2>&1";
    int status = std::system(command.c_str());
    std::filesystem::remove(script);
    ASSERT_EQ(status, 0) << command;
    FbxScene scene;
    std::string error;
    bool ok = importFile(out, scene, error);
    std::filesystem::remove(out);
    ASSERT_TRUE(ok) << error;

    int group = fbxFindChild(scene, 0, "group");
    ASSERT_GE(group, 0);
    EXPECT_DOUBLE_EQ(scene.nodes[group].translation.x, 1.0);
    EXPECT_DOUBLE_EQ(scene.nodes[group].translation.z, 3.0);
    int quad = fbxFindChild(scene, group, "quad");
    ASSERT_GE(quad, 0);
    const FbxMesh* mesh = fbxNodeMesh(scene, scene.nodes[quad]);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(fbxPolygonCount(*mesh), 2);
    EXPECT_TRUE(fbxIsTriangleMesh(*mesh));
    EXPECT_EQ(mesh->controlPoints.size(), 4u);
    ASSERT_EQ(mesh->uvSets.size(), 1u);
    const FbxLayerElement& uv = mesh->uvSets[0];
    EXPECT_EQ(uv.name, "map1");
    EXPECT_EQ(uv.mappingMode, kFbxMapByPolygonVertex);
    EXPECT_EQ(uv.referenceMode, kFbxRefIndexToDirect);
    double last[4];
    fbxDirectAt(uv, fbxIndexAt(uv, 5), last);
    EXPECT_NEAR(last[0], 0.25, 1e-6);
    EXPECT_NEAR(last[1], 0.75, 1e-6);
    ASSERT_EQ(mesh->normalSets.size(), 1u);
    ASSERT_EQ(mesh->materialSets.size(), 1u);
    ASSERT_EQ(scene.nodes[quad].materials.size(), 1u);
    const FbxMaterial& brick = scene.materials[static_cast<size_t>(scene.nodes[quad].materials[0])];
    EXPECT_EQ(brick.name, "brick");
    std::vector<int> textures = fbxChannelTextures(brick, "DiffuseColor");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(scene.textures[static_cast<size_t>(textures[0])].fileName, "/maps/brick.jpg");

    const FbxLight* sun = fbxNodeLight(scene, scene.nodes[fbxFindChild(scene, 0, "sun")]);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->lightType, 1);
    EXPECT_NEAR(sun->color.y, 0.5, 1e-6);
    EXPECT_NE(fbxNodeCamera(scene, scene.nodes[fbxFindChild(scene, 0, "Camera01")]), nullptr);

    ASSERT_EQ(scene.animStacks.size(), 1u);
    ASSERT_FALSE(scene.animStacks[0].layers.empty());
    const FbxAnimCurve* tx = fbxNodeCurve(scene, scene.animStacks[0].layers[0], quad, "Lcl Translation", 0);
    ASSERT_NE(tx, nullptr);
    ASSERT_GE(tx->keys.size(), 2u);
    EXPECT_NEAR(tx->keys.front().value, 0.0f, 1e-5);
    EXPECT_NEAR(tx->keys.back().value, 4.0f, 1e-5);
    EXPECT_NEAR(fbxKeyTimeSeconds(*tx, static_cast<int>(tx->keys.size()) - 1) - fbxKeyTimeSeconds(*tx, 0), 2.0, 1e-6);
}
