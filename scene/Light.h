#pragma once
// The scene light of a part: type, colour and intensity from a scene node's light attribute, and
// a direction from its rotation channels, evaluated per frame into the LightState that shaders
// receive as "LightOne". The light owns its curves.

#include "render/LightState.h"
#include "render/VectorMath.h"
#include "scene/AnimCurve.h"

#include <string>

struct FbxScene;

class Light {
public:
    int type = 0;                          // FBX "LightType"; 1 is directional
    Vec3 colour{0.0f, 0.0f, 0.0f};         // FBX "Color"
    float factor = 1.0f;
    float intensity = 0.0f;                // FBX "Intensity" / 100
    AnimCurveSet curves;                   // the node's nine channels

    // Reads the light attribute and the channels of the root's child name.
    void load(FbxScene* scene, const std::string& name);
    // The light at t seconds seen through view; fatal without curves.
    LightState evaluate(float t, const Mat4& view) const;
};
