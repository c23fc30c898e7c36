/*
 * Loads a light's type, colour, intensity and curves from a scene node, then evaluates a
 * LightState each frame. Its colour is pre-scaled by intensity, and only directional lights get a
 * direction.
 */
#include "scene/Light.h"

#include "core/Log.h"
#include "scene/NodeAnimation.h"
#include "scene/fbx/FbxScene.h"

LightState Light::evaluate(float t, const Mat4& view) const
{
    if (curves.size() < 9)
        errorLog << "scene: light evaluated with " << curves.size() << " of its nine animation curves" << std::endl;
    auto channel = [&](int c) { return curves[static_cast<size_t>(c)].evaluate(t); };
    LightState state{};
    // Angles go in unnegated, unlike the camera's, giving Rz(rz)·Rx(rx)·Ry(ry).
    const Mat3 rotation = Mat3::fromEulerDegrees(channel(kRY), channel(kRX), channel(kRZ));
    if (type == 1) {
        const Mat3 turned = mulMat3(Mat3::fromMat4(view), rotation);
        // Column 2 of view·rotation is the light's local z axis in view space; other types keep
        // the zero direction from state{}.
        state.direction = {turned.at(0, 2), turned.at(1, 2), turned.at(2, 2), 1.0f};
    }
    state.colour = {intensity * colour.x, intensity * colour.y, intensity * colour.z};
    state.intensity = intensity * factor;
    return state;
}

void Light::load(FbxScene* scene, const std::string& name)
{
    const int node = fbxFindChild(*scene, 0, name);
    if (node < 0)
        errorLog << name << " not found in scene " << std::endl;
    const FbxLight* light = fbxNodeLight(*scene, scene->nodes[static_cast<size_t>(node)]);
    if (!light)
        errorLog << "scene: node " << name << " holds no light" << std::endl;
    type = light->lightType;
    colour = {static_cast<float>(light->color.x), static_cast<float>(light->color.y), static_cast<float>(light->color.z)};
    factor = 1.0f;
    intensity = static_cast<float>(light->intensity) / 100.0f;
    loadNodeAnimation(scene, curves, name, 1.0f, -1);
}
