/*
 * Computes each frame the camera's world-to-view matrix from its nine animation curves and keeps
 * its own projection. update evaluates the position and rotation channels and builds R by an Euler
 * product whose angle order and axis remap depend on axisMode. It then writes the rows of R and
 * −R·position into view, so load must have filled the curves and set the mode first.
 */
#include "scene/Camera.h"

#include "core/FloatToInt.h"
#include "core/Log.h"
#include "scene/NodeAnimation.h"
#include "scene/NodeTransform.h"
#include "scene/fbx/FbxScene.h"

namespace {

Mat3 identity3()
{
    Mat3 m{};
    m.at(0, 0) = 1.0f;
    m.at(1, 1) = 1.0f;
    m.at(2, 2) = 1.0f;
    return m;
}

}  // namespace

// The default projection matches the default fields: 1280 / 720 gives the aspect, with fov 60 and
// near 0.1.
Camera::Camera()
    : rows{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
      rotation(identity3()),
      projectionMatrix(perspective(1.0471967f, 1.7777778f, 0.1f, 100.0f))
{
}

void Camera::setPerspective(float fovDegrees, int viewportWidth, int viewportHeight, float nearDistance,
                            float farDistance)
{
    fov = fovDegrees;
    width = viewportWidth;
    height = viewportHeight;
    near = nearDistance;
    // Converts with the double of 3.14159f, the same value fromEulerDegrees uses; far goes into
    // the matrix only and is not stored.
    const float fovy = static_cast<float>(static_cast<double>(fovDegrees) / 180.0 * 3.141590118408203);
    const float aspect = static_cast<float>(static_cast<double>(viewportWidth) / static_cast<double>(viewportHeight));
    projectionMatrix = perspective(fovy, aspect, nearDistance, farDistance);
}

const Mat4& Camera::update(float t)
{
    if (curves.size() < 9)
        errorLog << "scene: camera updated with " << curves.size() << " of its nine animation curves" << std::endl;
    auto channel = [&](int c) { return curves[static_cast<size_t>(c)].evaluate(t); };
    position = {channel(kTX), channel(kTY), channel(kTZ)};
    const float rx = channel(kRX);
    const float ry = channel(kRY);
    const float rz = channel(kRZ);
    if (axisMode == 0) {
        // Mode 0 builds Rz(−rz)·Rx(−rx)·Ry(−ry); mode 1 below swaps the y and z angles before
        // remapping.
        rotation = Mat3::fromEulerDegrees(-ry, -rx, -rz);
    } else {
        const Mat3 e = Mat3::fromEulerDegrees(-rz, -rx, -ry);
        // Mode 1 scenes are Y-up with the camera looking down its own -Z: swap the Y and Z
        // columns and mirror Z.
        Mat3 f{};
        f.at(0, 0) = e.at(0, 0); f.at(1, 0) = e.at(1, 0); f.at(2, 0) = -e.at(2, 0);
        f.at(0, 1) = e.at(0, 2); f.at(1, 1) = e.at(1, 2); f.at(2, 1) = -e.at(2, 2);
        f.at(0, 2) = e.at(0, 1); f.at(1, 2) = e.at(1, 1); f.at(2, 2) = -e.at(2, 1);
        rotation = Mat3::transpose(f);
    }
    // Reset to zero so that row 3 ends as (0, 0, 0, 1).
    view = Mat4{};
    for (int r = 0; r < 3; ++r) {
        rows[r] = {rotation.at(r, 0), rotation.at(r, 1), rotation.at(r, 2)};
        for (int c = 0; c < 3; ++c)
            view.at(r, c) = rotation.at(r, c);
        // Translation is −R·position; identity R and position (0, 0, 5) put −5 at (2, 3).
        const float dot = (rows[r].x * position.x + rows[r].y * position.y) + rows[r].z * position.z;
        view.at(r, 3) = -dot;
    }
    view.at(3, 3) = 1.0f;
    return view;
}

void Camera::load(FbxScene* scene, const std::string& name)
{
    axisMode = axisModeFromComment(scene->comment);
    loadNodeAnimation(scene, curves, name, 1.0f, -1);
}

int cameraIndexFor(float curCam, int count)
{
    // For count 3: 2.7 picks 2, −0.5 truncates to 0, 5 is held to 2.
    const int index = truncateToInt(curCam);
    if (index < 0)
        return 0;
    if (index > count - 1)
        return count - 1;
    return index;
}
