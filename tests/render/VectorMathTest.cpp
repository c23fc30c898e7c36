/*
 * Checks the column-major Mat4/Mat3 helpers. Element (row r, column c) is m[4c+r] in a Mat4. The
 * tests cover matrix-vector and matrix-matrix products, including a result stored back into an
 * operand. They also cover rotation handedness, the Euler composition order with its shortened pi,
 * inverses (including a singular input), perspective, partial writes and small vector helpers.
 */
#include "render/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Mat4 sampleMat4()
{
    Mat4 m{};
    // The values run column by column: columns (2,1,0,0), (-1,3,0.5,0), (0,0.25,1.5,0) and
    // (4,-2,7,1).
    const float values[16] = {2, 1, 0, 0, -1, 3, 0.5f, 0, 0, 0.25f, 1.5f, 0, 4, -2, 7, 1};
    for (int i = 0; i < 16; ++i)
        m.m[i] = values[i];
    return m;
}

void expectNearMat4(const Mat4& a, const Mat4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

Mat4 identity4()
{
    Mat4 m{};
    m.at(0, 0) = m.at(1, 1) = m.at(2, 2) = m.at(3, 3) = 1.0f;
    return m;
}

}  // namespace

TEST(VectorMath, ColumnMajorLayoutAndProducts)
{
    const Mat4 a = sampleMat4();
    EXPECT_EQ(a.m[12], 4.0f);  // translation x sits in column 3
    EXPECT_EQ(a.at(0, 3), 4.0f);
    const Vec4 p = mulMat4Vec4(a, {1, 2, 3, 1});
    // Row 0 times (1,2,3,1) gives 2−2+0+4 = 4.
    EXPECT_FLOAT_EQ(p.x, 2 * 1 + -1 * 2 + 0 * 3 + 4);
    EXPECT_FLOAT_EQ(p.y, 1 * 1 + 3 * 2 + 0.25f * 3 - 2);
    EXPECT_FLOAT_EQ(p.z, 0 * 1 + 0.5f * 2 + 1.5f * 3 + 7);
    EXPECT_FLOAT_EQ(p.w, 1.0f);

    // A product stored back into an operand equals the one stored elsewhere.
    Mat4 b = Mat4::inverse(a);
    // A nonzero bottom row makes every element of b take part in the product, so no term is
    // skipped.
    b.at(3, 0) = 0.5f;
    const Mat4 separate = mulMat4(a, b);
    Mat4 intoA = a;
    intoA = mulMat4(intoA, b);
    Mat4 intoB = b;
    intoB = mulMat4(a, intoB);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(intoA.m[i], separate.m[i]);
        EXPECT_EQ(intoB.m[i], separate.m[i]);
    }
}

TEST(VectorMath, RotationsAreRightHanded)
{
    // The float nearest pi/2.
    const float quarter = 1.5707964f;
    const Mat3 z = Mat3::rotationZ(quarter);  // x towards y
    // at(1,0) is where x lands along y: sin of the quarter turn.
    EXPECT_NEAR(z.at(1, 0), 1.0f, 1e-6f);
    const Mat3 x = Mat3::rotationX(quarter);  // y towards z
    EXPECT_NEAR(x.at(2, 1), 1.0f, 1e-6f);
    const Mat3 y = Mat3::rotationY(quarter);  // z towards x
    EXPECT_NEAR(y.at(0, 2), 1.0f, 1e-6f);

    // Rz(c)·Rx(b)·Ry(a) from single-axis rotations.
    const float deg = 3.14159f / 180.0f;
    // The arguments map to Y, X and Z in that order, and Z is applied last.
    const Mat3 euler = Mat3::fromEulerDegrees(30, 45, 60);
    const Mat3 composed = mulMat3(Mat3::rotationZ(60 * deg), mulMat3(Mat3::rotationX(45 * deg), Mat3::rotationY(30 * deg)));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(euler.at(r, c), composed.at(r, c), 2e-7f) << r << "," << c;
}

TEST(VectorMath, EulerUsesTheShortPiConstant)
{
    // 90 degrees about the first axis takes z to x, with cos of "not quite pi/2" left over.
    const Mat3 m = Mat3::fromEulerDegrees(90, 0, 0);
    EXPECT_FLOAT_EQ(m.at(0, 2), 1.0f);
    EXPECT_EQ(m.at(1, 2), 0.0f);
    // cos(90·3.14159/180) is about 1.3e-6, not zero.
    EXPECT_NEAR(m.at(2, 2), 1.3e-6f, 0.1e-6f);
    EXPECT_NE(m.at(2, 2), 0.0f);

    const Mat3 half = Mat3::fromEulerDegrees(0, 0, 180);
    EXPECT_FLOAT_EQ(half.at(0, 0), -1.0f);
    EXPECT_NEAR(std::fabs(half.at(1, 0)), 2.54e-6f, 0.05e-6f);  // sin(3.14159f)
    EXPECT_NE(half.at(1, 0), 0.0f);
}

TEST(VectorMath, Inverses)
{
    const Mat4 a = sampleMat4();
    expectNearMat4(mulMat4(a, Mat4::inverse(a)), identity4(), 1e-5f);

    const Mat3 r = Mat3::fromEulerDegrees(10, 20, 30);
    // A rotation is orthonormal, so its inverse must match its transpose.
    const Mat3 inv = Mat3::inverse(r);
    const Mat3 t = Mat3::transpose(r);
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(inv.at(row, c), t.at(row, c), 1e-6f);

    Mat3 scaled{};
    scaled.at(0, 0) = 2;
    scaled.at(1, 1) = 4;
    scaled.at(2, 2) = 0.5f;
    // The off-diagonal 1 stops the inverse from being just the reciprocals of the diagonal.
    scaled.at(0, 2) = 1;
    const Mat3 back = mulMat3(scaled, Mat3::inverse(scaled));
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back.at(row, c), row == c ? 1.0f : 0.0f, 1e-6f);

    // A singular matrix is not detected: its inverse is simply not finite.
    Mat4 singular = a;
    for (int row = 0; row < 4; ++row)
        singular.at(row, 1) = singular.at(row, 0);
    const Mat4 bad = Mat4::inverse(singular);
    bool anyNonFinite = false;
    for (float v : bad.m)
        anyNonFinite = anyNonFinite || !std::isfinite(v);
    EXPECT_TRUE(anyNonFinite);
}

TEST(VectorMath, PerspectiveOfTheDefaultCamera)
{
    // The arguments are 60° vertical field of view, 16:9 aspect, near 0.1 and far 100. The
    // expected values are 1/tan(30°) = 1.7320528, 1.7320528/1.7777778 = 0.97428,
    // −(100+0.1)/(100−0.1) and −2·100·0.1/99.9.
    const Mat4 p = perspective(1.0471967f, 1.7777778f, 0.1f, 100.0f);
    // Float rounding at every step; glibc's tanf may differ from the Windows C runtime's by an ulp.
    EXPECT_FLOAT_EQ(p.at(0, 0), 0.9742797017097473f);
    EXPECT_FLOAT_EQ(p.at(1, 1), 1.7320528030395508f);
    EXPECT_FLOAT_EQ(p.at(2, 2), -1.0020020008087158f);
    EXPECT_FLOAT_EQ(p.at(2, 3), -0.20020020008087158f);
    EXPECT_EQ(p.at(3, 2), -1.0f);
    EXPECT_EQ(p.at(3, 3), 0.0f);
    int zeros = 0;
    for (float v : p.m)
        zeros += v == 0.0f;
    // Only five of the sixteen elements are nonzero.
    EXPECT_EQ(zeros, 11);
}

TEST(VectorMath, PartialWritesAndSmallHelpers)
{
    Mat4 d{};
    for (float& v : d.m)
        v = 99.0f;
    Mat3 r{};
    for (float& v : r.m)
        v = 1.0f;
    // Only the upper-left 3×3 is written; the 99s elsewhere must survive.
    Mat4::fromMat3(d, r);
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(d.at(row, c), (row < 3 && c < 3) ? 1.0f : 99.0f) << row << "," << c;

    const Mat4 rt = Mat4::fromRotationTranslation(Mat3::rotationZ(0.0f), {1, 2, 3});
    EXPECT_EQ(rt.at(3, 0), 0.0f);
    EXPECT_EQ(rt.at(0, 3), 1.0f);
    EXPECT_EQ(rt.at(2, 3), 3.0f);
    EXPECT_EQ(rt.at(3, 3), 1.0f);

    // Columns 0–2 are multiplied by x, y and z: at(1,1) goes 3→9 and at(2,2) goes 1.5→6. Column 3
    // is left as it is.
    const Mat4 s = scale({2, 3, 4}, sampleMat4());
    EXPECT_EQ(s.at(3, 0), 0.0f);
    EXPECT_EQ(s.at(1, 1), 9.0f);
    EXPECT_EQ(s.at(2, 2), 6.0f);
    EXPECT_EQ(s.at(0, 3), 4.0f);  // translation untouched

    // The weight applies to the first argument: weight 0 gives the second vector and weight 1
    // gives the first.
    const Vec4 m0 = mix({1, 2, 3, 4}, {5, 6, 7, 8}, 0.0f);
    const Vec4 m1 = mix({1, 2, 3, 4}, {5, 6, 7, 8}, 1.0f);
    EXPECT_EQ(m0.x, 5.0f);
    EXPECT_EQ(m1.w, 4.0f);

    // The legs are 2 and 3, so the area is 3; w is ignored.
    EXPECT_FLOAT_EQ(triangleArea({0, 0, 0, 9}, {2, 0, 0, 9}, {0, 3, 0, 9}), 3.0f);
    EXPECT_FLOAT_EQ(length({3, 4, 12}), 13.0f);
    // Takes the upper-left 3×3: at(2,1) is m[6] = 0.5.
    const Mat3 fm = Mat3::fromMat4(sampleMat4());
    EXPECT_EQ(fm.at(2, 1), 0.5f);
}
