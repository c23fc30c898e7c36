// Importing scene files written with our FBX writer, and the import failures.
#include "scene/SceneImport.h"

#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Mesh.h"
#include "scene/fbx/FbxImporter.h"

#include "LittleMemory.h"
#include "MeshFixtures.h"
#include "SceneTestSupport.h"
#include "fbx/FbxTestFiles.h"

using scenetest::SceneTest;

namespace {

// The quad, an animated camera and a light, saved as binary FBX.
void writeScene(const std::string& path, const std::string& comment)
{
    FbxScene scene = scenetest::animatedScene();
    scene.comment = comment;
    const int quad = scenetest::addQuadNode(scene, "quad", 0, {"wall", "roof"});
    scene.meshes[0].materialSets[0].mappingMode = kFbxMapByPolygon;
    scene.meshes[0].materialSets[0].index = {1, 0};
    scene.nodes[static_cast<size_t>(quad)].translation = {1.0, 2.0, 3.0};
    const int cam = fbxAddNode(scene, "cam");
    fbxAddCamera(scene, cam);
    const int tz = fbxAddCurve(scene, 0, cam, "Lcl Translation", 2);
    fbxAddKey(scene, tz, 0.0, 0.0f, kFbxInterpCubic, 1.0f, 1.0f);
    fbxAddKey(scene, tz, 3.0, 3.0f, kFbxInterpCubic, 1.0f, 1.0f);
    fbxAddLight(scene, fbxAddNode(scene, "sun"), 1, {1.0, 0.5, 0.0}, 100.0);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string error;
    ASSERT_TRUE(fbxSaveScene(scene, path, error)) << error;
}

// Imports the file with the address space limited to what the process uses now and 256 MB more,
// so that a larger allocation fails (with std::bad_alloc) instead of being granted.
[[maybe_unused]] void importWithLittleMemory(const std::string& path)
{
    if (!testsupport::leaveLittleMemory())
        std::_Exit(9);
    loadFbxScene(path, nullptr);
}

}  // namespace

TEST_F(SceneTest, WrittenSceneImportsIntoMeshCameraAndLight)
{
    writeScene("scenes/test.fbx", "exported from Lightwave");
    FbxScene* scene = loadFbxScene("scenes/test.fbx", nullptr);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->comment, "exported from Lightwave");

    Mesh mesh;
    mesh.loadFromFbx(scene, "quad", 0, "null", "null", {RequestPosition, RequestUV0, RequestNormal, RequestBounds});
    EXPECT_EQ(mesh.axisMode, 0);
    EXPECT_EQ(mesh.triangleCount, 2);
    ASSERT_EQ(mesh.attributes.size(), 3u);
    EXPECT_EQ(mesh.attributes[0].data[15], 1.0f);  // corner 5: control point (1, 1, 2)
    EXPECT_EQ(mesh.attributes[0].data[17], 2.0f);
    EXPECT_EQ(mesh.attributes[1].data[0], 0.25f);
    EXPECT_EQ(mesh.attributes[1].data[1], -0.75f);
    EXPECT_FLOAT_EQ(mesh.attributes[2].data[13], 0.6f);
    ASSERT_EQ(mesh.parts.size(), 3u);  // {0,0,0} {0,1,1} {1,2,0}
    EXPECT_EQ(mesh.parts[1].materialIndex, 1);
    EXPECT_EQ(mesh.parts[2].firstTriangle, 1);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[1].name, "roof");
    const Mat4 model = mesh.modelMatrix(0.0f, false, false);
    EXPECT_EQ(model.at(0, 3), 1.0f);
    EXPECT_EQ(model.at(2, 3), 3.0f);

    Camera camera;
    camera.load(scene, "cam");
    EXPECT_EQ(camera.axisMode, 0);
    EXPECT_FLOAT_EQ(camera.update(1.5f).at(2, 3), -1.5f);

    Light light;
    light.load(scene, "sun");
    EXPECT_EQ(light.type, 1);
    EXPECT_EQ(light.intensity, 1.0f);
    EXPECT_EQ(light.colour.y, 0.5f);
}

TEST_F(SceneTest, ImportFailuresAreFatal)
{
    FbxImporter probe;
    ASSERT_FALSE(probe.initialize("scenes/missing.fbx", nullptr));
    EXPECT_FATAL(loadFbxScene("scenes/missing.fbx", nullptr),
                 "Call to FbxImporter::Initialize() failed.\nError returned: " + probe.lastError);

    // A file that starts like binary FBX but breaks off.
    writeScene("scenes/whole.fbx", "");
    std::string bytes = scenetest::readFile("scenes/whole.fbx");
    scenetest::writeFile("scenes/broken.fbx", bytes.substr(0, bytes.size() / 2));
    FbxImporter broken;
    FbxScene scratch;
    if (!broken.initialize("scenes/broken.fbx", nullptr)) {
        EXPECT_FATAL(loadFbxScene("scenes/broken.fbx", nullptr),
                     "Call to FbxImporter::Initialize() failed.\nError returned: " + broken.lastError);
    } else {
        ASSERT_FALSE(broken.import(scratch));
        EXPECT_FATAL(loadFbxScene("scenes/broken.fbx", nullptr),
                     "Call to FbxImporter::Import() failed.\nError returned: " + broken.lastError);
    }
}

// Memory that runs out while a scene is read ends the start naming the file, not with a signal.
TEST_F(SceneTest, RunningOutOfMemoryWhileReadingIsFatalNamingTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    // 75 million entries in 73 kB: 600 MB once read, under the reader's bound but over the limit.
    scenetest::writeFile("scenes/big.fbx", fbxBinaryWithRecord("A", fbxCompressedZeroArray(75000000), 1));
    EXPECT_FATAL(importWithLittleMemory("scenes/big.fbx"),
                 "Call to FbxImporter::Import() failed.\nError returned: fbx: not enough memory to read the file (scenes/big.fbx)");
#endif
}
