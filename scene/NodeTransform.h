#pragma once
// The model matrix of an animated node from its nine channels, in the two axis conventions of the
// scene files: mode 0 for scenes whose document comment names "Lightwave", mode 1 for the rest.
// Mesh::modelMatrix and the cone emitters build on it.

#include "render/VectorMath.h"
#include "scene/AnimCurve.h"

#include <string>

// Axis mode from a scene's document comment: 0 when it contains "Lightwave", else 1.
int axisModeFromComment(const std::string& comment);

// Degrees to radians as the scene code has always rounded it: float(x / 180 * 3.14159).
float sceneRadians(float degrees);

// [R | T] · diag(S, 1) from the curves at t. negateRx flips the X rotation in mode 0; correct
// replaces the mode 1 rotation with its fixed upright orientation; unitScale drops the scale
// channels in mode 0.
Mat4 nodeModelMatrix(const AnimCurveSet& curves, int axisMode, bool negateRx, float t, bool correct,
                     bool unitScale);
