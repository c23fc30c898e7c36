/*
 * Evaluates per-channel animation curves and converts FBX curves into them. fromFbx turns the
 * keys' right derivatives into the two Bezier control values of each segment. evaluate holds the
 * end values outside the keyed range and, inside it, finds the segment by binary search over key
 * times.
 */
#include "scene/AnimCurve.h"

#include "core/Log.h"
#include "scene/fbx/FbxScene.h"

#include <algorithm>

const char* const kAnimChannelNames[9] = {"TX", "TY", "TZ", "RX", "RY", "RZ", "SX", "SY", "SZ"};

float AnimCurve::evaluate(float t) const
{
    // Any other value is logged and then evaluated along the Bezier path below.
    if (interpolation != kAnimConstant && interpolation != kAnimLinear && interpolation != kAnimBezier)
        errorLog << "Unsupported interpolation type" << std::endl;
    // A curve converted from keyless data has nothing to hold; it reads as 0 rather than
    // touching a key that is not there.
    if (keys.empty())
        return 0.0f;
    if (interpolation == kAnimConstant)
        return keys.front().value;
    // Written so that a NaN time holds the first key too: the segment search below needs a key
    // before the one it finds.
    if (!(t > keys.front().time))
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // lower_bound gives the first key at or after t; the checks above place it after the first key
    // and no later than the last, so at − 1 exists. Keys at 0, 1, 2 with t = 1.5 give p at 1, k at
    // 2.
    const auto at = std::lower_bound(keys.begin(), keys.end(), t,
                                     [](const AnimKey& key, float time) { return key.time < time; });
    const AnimKey& k = *at;
    const AnimKey& p = *(at - 1);
    if (interpolation == kAnimLinear)
        return p.value + (t - p.time) * (k.value - p.value) / (k.time - p.time);
    // u runs from 0 to 1 across the segment, so u = 0 gives p.value and u = 1 gives k.value.
    const float u = (t - p.time) / (k.time - p.time);
    const float v = 1.0f - u;
    return v * v * v * p.value + 3.0f * u * v * v * p.control1 + 3.0f * u * u * v * p.control2 +
           u * u * u * k.value;
}

AnimCurve AnimCurve::fromFbx(const FbxAnimCurve& source, int curveChannel, float scale)
{
    AnimCurve curve;
    curve.interpolation = kAnimBezier;
    curve.channel = curveChannel;
    const int n = static_cast<int>(source.keys.size());
    if (n == 0)
        return curve;
    const int first = fbxKeyInterpolation(source, 0);
    if (first != kFbxInterpConstant && first != kFbxInterpLinear && first != kFbxInterpCubic)
        return curve;
    curve.keys.reserve(static_cast<size_t>(n));
    for (int e = 0; e < n; ++e) {
        const int next = e + 1 < n ? e + 1 : e;
        const float time = static_cast<float>(fbxKeyTimeSeconds(source, e));
        const float dt = e + 1 < n ? static_cast<float>(fbxKeyTimeSeconds(source, next)) - time : 0.0f;
        const float value = source.keys[static_cast<size_t>(e)].value;
        const float nextValue = source.keys[static_cast<size_t>(next)].value;
        const float slope = static_cast<float>(fbxKeyRightDerivative(source, e));
        const float nextSlope = static_cast<float>(fbxKeyRightDerivative(source, next));
        // Controls sit a third of the segment along each tangent: value 0, slope 3, dt 1 give
        // control1 = 1. The last key pairs with itself with dt = 0, so its controls equal its
        // value.
        curve.keys.push_back({time, value * scale, (value + slope * dt / 3.0f) * scale,
                              (nextValue - nextSlope * dt / 3.0f) * scale});
    }
    return curve;
}
