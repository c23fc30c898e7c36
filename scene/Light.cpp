#include "scene/Light.h"

LightState Light::evaluate(float t, const Mat4& view) const
{
    auto channel = [&](int c) { return curves[static_cast<size_t>(c)].evaluate(t); };
    LightState state{};
    const Mat3 rotation = Mat3::fromEulerDegrees(channel(kRY), channel(kRX), channel(kRZ));
    if (type == 1) {
        const Mat3 turned = mulMat3(Mat3::fromMat4(view), rotation);
        state.direction = {turned.at(0, 2), turned.at(1, 2), turned.at(2, 2), 1.0f};
    }
    state.colour = {intensity * colour.x, intensity * colour.y, intensity * colour.z};
    state.intensity = intensity * factor;
    return state;
}
