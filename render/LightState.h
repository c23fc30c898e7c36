#pragma once
// A light as the shaders receive it for one frame ("LightOne"): its view-space direction and its
// scaled colour. Evaluated by the scene layer's Light, sent by Shader::setLight.

#include "render/VectorMath.h"

struct LightState {
    Vec4 direction;   // view-space direction of the light's +Z axis, w = 1 (zero for non-directional)
    Vec3 colour;      // colour times intensity
    float intensity;  // intensity times the light's factor
};
