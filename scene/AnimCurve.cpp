#include "scene/AnimCurve.h"

#include "core/Log.h"

#include <algorithm>

const char* const kAnimChannelNames[9] = {"TX", "TY", "TZ", "RX", "RY", "RZ", "SX", "SY", "SZ"};

float AnimCurve::evaluate(float t) const
{
    const AnimCurve& curve = *this;
    if (curve.interpolation != kAnimConstant && curve.interpolation != kAnimLinear &&
        curve.interpolation != kAnimBezier)
        errorLog << "Unsupported interpolation type" << std::endl;
    // A curve converted from keyless data has nothing to hold; it reads as 0 rather than
    // touching a key that is not there.
    if (curve.keys.empty())
        return 0.0f;
    const std::vector<AnimKey>& keys = curve.keys;
    if (curve.interpolation == kAnimConstant)
        return keys.front().value;
    if (t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    const auto at = std::lower_bound(keys.begin(), keys.end(), t,
                                     [](const AnimKey& key, float time) { return key.time < time; });
    const AnimKey& k = *at;
    const AnimKey& p = *(at - 1);
    if (curve.interpolation == kAnimLinear)
        return p.value + (t - p.time) * (k.value - p.value) / (k.time - p.time);
    const float u = (t - p.time) / (k.time - p.time);
    const float v = 1.0f - u;
    return v * v * v * p.value + 3.0f * u * v * v * p.control1 + 3.0f * u * u * v * p.control2 +
           u * u * u * k.value;
}
