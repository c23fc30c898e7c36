// The strand's simulation without GL: Verlet steps and the sequential constraint sweep.

#include "demo/Demo.h"
#include "demo/Strand.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A strand of n points laid along x at the given spacing, at rest, without shader or buffer.
Strand strandAlongX(uint32_t n, float spacing)
{
    Strand s;
    for (uint32_t i = 0; i < n; ++i)
        s.points.push_back(Vec4{static_cast<float>(i) * spacing, 0.0f, 0.0f, 0.0f});
    s.previousPoints = s.points;
    s.accelerations.assign(n, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    s.count = n;
    s.timeStep = 1.0f / 60.0f;
    return s;
}

void expectVec4Eq(const Vec4& a, const Vec4& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
}

}  // namespace

TEST(StrandTest, TheDemosStrandsStartEmptyWithoutShaderTextureOrBuffer)
{
    for (const Strand* s : {&demo.strandOne, &demo.strandTwo}) {
        EXPECT_TRUE(s->points.empty());
        EXPECT_TRUE(s->previousPoints.empty());
        EXPECT_EQ(s->count, 0u);
        EXPECT_EQ(s->shader.name, "Invalid");
        EXPECT_EQ(s->shader.program, kNoProgram);
        EXPECT_EQ(s->texture.name, "empty");
        EXPECT_EQ(s->texture.id, kNoTexture);
        EXPECT_EQ(s->vertexBuffer, 0u);
    }
}

TEST(StrandTest, AStrandAtRestWithoutAccelerationStaysPut)
{
    Strand s = strandAlongX(kStrandPoints, 0.3f);
    const std::vector<Vec4> before = s.points;
    for (int step = 0; step < 10; ++step)
        s.integrate();
    for (uint32_t i = 0; i < kStrandPoints; ++i)
        expectVec4Eq(s.points[i], before[i]);
}

TEST(StrandTest, IntegrateAddsAccelerationTimesStepSquaredAndKeepsTheOldPosition)
{
    Strand s = strandAlongX(2, 1.0f);
    s.points[0] = Vec4{1.0f, 2.0f, 3.0f, 0.25f};
    s.previousPoints[0] = s.points[0];
    s.accelerations[0] = Vec4{0.0f, -0.5f, 0.0f, 0.0f};
    const float dt = 0.016666668f;
    s.timeStep = dt;
    s.integrate();
    const float drop = (-0.5f * dt) * dt;
    expectVec4Eq(s.points[0], Vec4{1.0f, 2.0f + drop, 3.0f, 0.25f});
    expectVec4Eq(s.previousPoints[0], Vec4{1.0f, 2.0f, 3.0f, 0.25f});

    // The second step carries the first step's velocity on, w included.
    s.points[1] = Vec4{0.0f, 0.0f, 0.0f, 0.5f};
    s.previousPoints[1] = Vec4{0.0f, 0.0f, 0.0f, 0.25f};
    s.integrate();
    EXPECT_EQ(s.points[0].y, (2.0f + drop) + ((2.0f + drop - 2.0f) + drop));
    EXPECT_EQ(s.points[1].w, 0.75f);
}

TEST(StrandTest, ConstraintsMoveOnlyPairsAwayFromTheRestLengthOverAllFourComponents)
{
    struct Case {
        Vec4 second;     // point 1; point 0 at the origin
        Vec4 expected0;  // point 0 after one pass with rest length 0.5
    };
    const Case cases[] = {
        {{0.25f, 0.25f, 0.25f, 0.25f}, {0.0f, 0.0f, 0.0f, 0.0f}},  // exactly 0.5 apart over x, y, z, w
        {{0.0f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}},    // exactly 0.5 apart in w alone
        {{0.0f, 0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.5f}},    // too long in w: pulled together along w
        {{0.0f, 0.0f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.0f, -0.125f}},  // too short: pushed apart
    };
    for (const Case& c : cases) {
        Strand s = strandAlongX(2, 0.0f);
        s.points[1] = c.second;
        s.satisfyConstraints(0.5f);
        expectVec4Eq(s.points[0], c.expected0);
        const Vec4 d{s.points[1].x - s.points[0].x, s.points[1].y - s.points[0].y, s.points[1].z - s.points[0].z,
                     s.points[1].w - s.points[0].w};
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w), 0.5f, 1e-6f);
    }
}

TEST(StrandTest, TheSweepIsSequentialFromTheFirstPair)
{
    // Three points on x at 0, 2 and 3 with rest length 1: pair (0, 1) moves point 1 to 1.5, and pair
    // (1, 2) starts from there (1.5 apart), not from the 1 it had before the sweep.
    Strand s = strandAlongX(3, 0.0f);
    s.points[1].x = 2.0f;
    s.points[2].x = 3.0f;
    s.satisfyConstraints(1.0f);
    EXPECT_EQ(s.points[0].x, 0.5f);
    EXPECT_EQ(s.points[1].x, 1.75f);
    EXPECT_EQ(s.points[2].x, 2.75f);
}

TEST(StrandTest, APassOverAFullStrandStopsAtTheLastPoint)
{
    // Room for one more point past the strand; the sweep must not reach it.
    Strand s = strandAlongX(kStrandPoints + 1, 1.0f);
    s.count = kStrandPoints;
    s.points[kStrandPoints] = Vec4{1000.0f, 0.0f, 0.0f, 0.0f};
    s.satisfyConstraints(0.3f);
    EXPECT_EQ(s.points[kStrandPoints].x, 1000.0f);
    EXPECT_NE(s.points[kStrandPoints - 1].x, static_cast<float>(kStrandPoints - 1));
}

TEST(StrandTest, NeighboursInTheSamePlaceAreLeftAloneInsteadOfBecomingNaN)
{
    Strand s = strandAlongX(3, 0.0f);
    s.points[2].x = 1.0f;
    s.satisfyConstraints(0.3f);
    for (const Vec4& p : s.points)
        EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) || std::isnan(p.w));
    EXPECT_EQ(s.points[0].x, 0.0f);
    EXPECT_EQ(s.points[1].x, 0.35f);
}
