/*
 * Builds a node's model matrix from its nine channels evaluated at one time, in one of two axis
 * conventions picked by a case-sensitive search of the scene's document comment. Mode 0 composes
 * Euler angles in degrees. Mode 1 chains fixed quarter turns with single-axis rotations in radians
 * from sceneRadians.
 */
#include "scene/NodeTransform.h"

#include <string>

namespace {

// Slightly below pi/2, as the scene files' upright correction has always used it.
constexpr float kQuarterTurn = 1.570795f;

}  // namespace

int axisModeFromComment(const std::string& comment)
{
    return comment.find("Lightwave") != std::string::npos ? 0 : 1;
}

float sceneRadians(float degrees)
{
    // The division runs in double before the cast; 90 degrees gives about 1.570795, matching the
    // quarter turn above.
    return static_cast<float>(static_cast<double>(degrees) / 180.0 * 3.141590118408203);
}

Mat4 nodeModelMatrix(const AnimCurveSet& curves, int axisMode, bool negateRx, float t, bool correct,
                     bool unitScale)
{
    auto channel = [&](int c) { return curves[static_cast<size_t>(c)].evaluate(t); };
    const Vec3 translation{channel(kTX), channel(kTY), channel(kTZ)};
    Vec3 scaling{channel(kSX), channel(kSY), channel(kSZ)};
    Mat3 rotation;
    if (axisMode == 0) {
        if (unitScale)
            scaling = {1.0f, 1.0f, 1.0f};
        const float rx = negateRx ? -channel(kRX) : channel(kRX);
        rotation = Mat3::fromEulerDegrees(channel(kRY), rx, channel(kRZ));
    } else {
        rotation = Mat3::rotationX(-kQuarterTurn);
        if (correct) {
            rotation = mulMat3(rotation, Mat3::rotationZ(kQuarterTurn));
            rotation = mulMat3(rotation, Mat3::rotationX(kQuarterTurn));
        } else {
            // Axes and channels differ here: RZ turns about Z, RY about X, and the negated RX
            // about Y, which is applied when correct is set too.
            rotation = mulMat3(rotation, Mat3::rotationZ(sceneRadians(channel(kRZ))));
            rotation = mulMat3(rotation, Mat3::rotationX(sceneRadians(channel(kRY))));
        }
        rotation = mulMat3(rotation, Mat3::rotationY(sceneRadians(-channel(kRX))));
    }
    return scale(scaling, Mat4::fromRotationTranslation(rotation, translation));
}
