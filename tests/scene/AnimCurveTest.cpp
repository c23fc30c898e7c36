/*
 * Checks AnimCurve::evaluate for bezier, linear and constant interpolation. It covers finding the
 * segment, holding the end values, single-key and empty curves, and a fatal stop for an unknown
 * interpolation kind.
 */
#include "scene/AnimCurve.h"

#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

AnimCurve curve(int interpolation, std::vector<AnimKey> keys)
{
    AnimCurve c;
    c.interpolation = interpolation;
    c.keys = std::move(keys);
    return c;
}

}  // namespace

TEST(AnimCurve, BezierSegmentsByHand)
{
    // Keys (0 s, 0, slope 1) and (3 s, 3, slope 1): control values 1 and 2 make a straight line.
    const AnimCurve line = curve(kAnimBezier, {{0.0f, 0.0f, 1.0f, 2.0f}, {3.0f, 3.0f, 3.0f, 3.0f}});
    EXPECT_FLOAT_EQ(line.evaluate(1.5f), 1.5f);
    EXPECT_FLOAT_EQ(line.evaluate(1.0f), 1.0f);
    // Flat tangents (0 s, 0) to (1 s, 1): smooth, not stepped.
    const AnimCurve ease = curve(kAnimBezier, {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
    EXPECT_FLOAT_EQ(ease.evaluate(0.5f), 0.5f);
    // The parameter is 0.25 with control values 0, 0, 1, 1: 3·0.0625·0.75 + 0.015625 = 0.15625.
    EXPECT_FLOAT_EQ(ease.evaluate(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(ease.evaluate(0.75f), 0.84375f);
}

TEST(AnimCurve, FindsTheSegmentAndHoldsTheEnds)
{
    // At t = 3, halfway between (2, 20) and (4, 0), the value is 10; NaN gives the first key's
    // value.
    const AnimCurve c = curve(kAnimLinear, {{1.0f, 10.0f, 0, 0}, {2.0f, 20.0f, 0, 0}, {4.0f, 0.0f, 0, 0}, {5.0f, 4.0f, 0, 0}});
    const struct {
        float t;
        float expected;
    } cases[] = {{-3.0f, 10.0f}, {1.0f, 10.0f}, {1.5f, 15.0f}, {2.0f, 20.0f}, {3.0f, 10.0f},
                 {4.5f, 2.0f},   {5.0f, 4.0f},  {100.0f, 4.0f}, {std::nanf(""), 10.0f}};
    for (const auto& test : cases)
        EXPECT_FLOAT_EQ(c.evaluate(test.t), test.expected) << "t = " << test.t;
}

TEST(AnimCurve, ConstantAndSingleKeyAndEmptyCurves)
{
    const AnimCurve constant = curve(kAnimConstant, {{5.0f, 7.0f, 0, 0}, {6.0f, 9.0f, 0, 0}});
    // The constant curve stays at 7, even past the second key's 9.
    EXPECT_EQ(constant.evaluate(5.5f), 7.0f);
    EXPECT_EQ(constant.evaluate(100.0f), 7.0f);
    const AnimCurve single = curve(kAnimBezier, {{2.0f, -3.0f, -3.0f, -3.0f}});
    EXPECT_EQ(single.evaluate(0.0f), -3.0f);
    EXPECT_EQ(single.evaluate(2.0f), -3.0f);
    EXPECT_EQ(single.evaluate(9.0f), -3.0f);
    // An empty curve evaluates to 0.
    EXPECT_EQ(curve(kAnimBezier, {}).evaluate(1.0f), 0.0f);
}

TEST(AnimCurveDeathTest, UnsupportedInterpolationIsFatal)
{
    // 7 is not one of the supported interpolation kinds.
    const AnimCurve c = curve(7, {{0.0f, 1.0f, 0, 0}});
    EXPECT_FATAL(c.evaluate(0.5f), "Unsupported interpolation type");
}
