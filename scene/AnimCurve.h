#pragma once
// Animation curves of scene nodes: one curve per channel of a node's local transform (TX, TY, TZ,
// RX, RY, RZ in degrees, SX, SY, SZ), keyed in seconds and evaluated as cubic Bezier segments.
// A curve set is a dynamic array of curves appended to in channel order; users index it by channel.

#include <vector>

struct FbxAnimCurve;

// One key: its time and value and the Bezier control values around the segment after it.
struct AnimKey {
    float time;      // seconds
    float value;
    float control1;  // control value after this key
    float control2;  // control value before the next key
};

// Interpolation kinds of an AnimCurve.
enum AnimInterpolation { kAnimConstant = 0, kAnimLinear = 1, kAnimBezier = 2 };

// One animated channel.
struct AnimCurve {
    int interpolation = kAnimBezier;  // AnimInterpolation
    int channel = 0;                  // 0..8: TX, TY, TZ, RX, RY, RZ, SX, SY, SZ
    std::vector<AnimKey> keys;        // in time order

    // The curve's value at t seconds; held at the end keys outside their range.
    float evaluate(float t) const;

    // A cubic Bezier curve through the FBX curve's keys, shaped by their right derivatives
    // whatever the kind of each key; scale multiplies every value.
    static AnimCurve fromFbx(const FbxAnimCurve& source, int curveChannel, float scale);
};

// A node's nine channels, in channel order.
using AnimCurveSet = std::vector<AnimCurve>;

// Channel numbers of a curve set.
enum AnimChannel { kTX = 0, kTY, kTZ, kRX, kRY, kRZ, kSX, kSY, kSZ };

// The channel names "TX" ... "SZ", by channel number.
extern const char* const kAnimChannelNames[9];
