#pragma once
// An animated camera from a scene node: its nine channels give a world-to-view rotation and a
// position every frame (Camera::update), and it keeps a perspective projection of its own.
// The camera owns its curves; the scene it was loaded from is not referenced afterwards.

#include "render/VectorMath.h"
#include "scene/AnimCurve.h"

#include <string>

struct FbxScene;

class Camera {
public:
    Vec3 position{0.0f, 0.0f, 0.0f};  // node translation at the last update
    Vec3 rows[3];                     // the rows of rotation, refreshed with the view
    Mat3 rotation;                    // world-to-view rotation R
    Mat4 view{};                      // [R | -R·position]; set by the first update
    int width = 1280;                 // viewport size given to the projection
    int height = 720;
    float near = 0.1f;                // near clipping distance of the projection
    float fov = 60.0f;                // vertical field of view, degrees
    Mat4 projectionMatrix;            // the projection
    AnimCurveSet curves;              // the node's nine channels
    // 0 when the scene's comment contains "Lightwave", else 1; set by load. A camera whose curves
    // are loaded without load (part two's particle generator) keeps 0, the mode it was made for.
    int axisMode = 0;

    Camera();

    // Takes the axis mode from the scene and appends the channels of the root's child name.
    void load(FbxScene* scene, const std::string& name);
    // Stores the parameters and rebuilds the projection; fov in degrees.
    void setPerspective(float fovDegrees, int viewportWidth, int viewportHeight, float nearDistance,
                        float farDistance);
    // The projection matrix.
    const Mat4& projection() const { return projectionMatrix; }
    // Evaluates the channels at t seconds, rebuilds the view and returns it; fatal without curves.
    const Mat4& update(float t);
};

// The camera of a list of `count` (at least one) that a "curCam" track value picks: the value
// truncated toward zero as x86 converts it, then held to the first or the last camera.
int cameraIndexFor(float curCam, int count);
