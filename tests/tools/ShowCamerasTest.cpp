// The generated cameras, evaluated with the show's own camera code, keep each part's subject in
// frame over the bars they are on screen.

#include "scene/Camera.h"
#include "scene/SceneImport.h"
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

// Whether a world point lies inside the camera's view at t: in front, and within the vertical
// field of view and a 16:9 frame, with a margin.
bool inFrame(Camera& camera, float t, float fovDegrees, Vec3 point)
{
    const Mat4& v = camera.update(t);
    Vec4 p = mulMat4Vec4(v, {point.x, point.y, point.z, 1.0f});
    if (p.z >= -0.01f)
        return false;
    float half = std::tan(fovDegrees * 3.14159265f / 360.0f) * 0.95f;
    return std::fabs(p.y / -p.z) < half && std::fabs(p.x / -p.z) < half * 16.0f / 9.0f;
}

}  // namespace

TEST(ShowCameras, EachPartsSubjectStaysInFrame)
{
    struct Case {
        const char* file;
        const char* camera;
        float fov;
        float from, to;  // part time, seconds
        Vec3 subject;
    };
    const Case cases[] = {
        // Part one: plate k stands at x = -6 + 4 (k - 1) and is framed in its own four bars.
        {"scene1u.fbx", "Camera", 40.71f, 0.5f, 5.5f, {-6, 1.1f, -5}},
        {"scene1u.fbx", "Camera", 40.71f, 6.5f, 11.5f, {-2, 1.1f, -5}},
        {"scene1u.fbx", "Camera", 40.71f, 12.5f, 17.5f, {2, 1.1f, -5}},
        {"scene1u.fbx", "Camera", 40.71f, 18.5f, 23.5f, {6, 1.1f, -5}},
        // Part two: the city's middle in the establishing shot, the launch pad at (64, 0, 0) in the
        // launch shot (part time: music - 24 s).
        {"scene2.fbx", "Camera_(1)", 53.0f, 0.0f, 6.0f, {0, 10, 0}},
        {"scene2.fbx", "Camera_(4)", 60.0f, 15.0f, 18.0f, {64, 2, 0}},
        // Part three: the pistol at the origin, the whole part.
        {"scene3.fbx", "Camera", 40.0f, 0.0f, 24.0f, {0, 0, 0}},
        // Part four: the middle of the words' plane from both cameras.
        {"scene4.fbx", "Camera_(1)", 60.0f, 0.0f, 16.5f, {0, 5, 40}},
        {"scene4.fbx", "Camera_(2)", 60.0f, 16.5f, 30.0f, {0, 5, 40}},
        // Part six: the robot's head for the wide cameras, the ring for the close one.
        {"scene5.fbx", "Camera_(1)", 34.71f, 0.0f, 66.0f, {0, 36, -3.6f}},
        {"scene5.fbx", "Camera_(4)", 34.71f, 0.0f, 66.0f, {0, 36, -3.6f}},
        {"scene5.fbx", "Camera_(5)", 34.71f, 0.0f, 66.0f, {0, 52.74f, -3.6f}},
        {"scene5.fbx", "Camera_(6)", 34.71f, 54.0f, 66.0f, {0, 36, -3.6f}},
    };
    for (const Case& c : cases) {
        FbxScene* scene = load(c.file);
        Camera camera;
        camera.load(scene, c.camera);
        for (float t = c.from; t <= c.to; t += 0.5f)
            EXPECT_TRUE(inFrame(camera, t, c.fov, c.subject)) << c.file << " " << c.camera << " at " << t;
        delete scene;
    }
}
