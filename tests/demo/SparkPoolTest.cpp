// Part six's spark pools without GL: the packed life and counter under ageing, motion, emission
// into the ring of slots and the shape of the fountain.

#include "core/CrtRandom.h"
#include "demo/SparkPool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Bytes {
    int life;
    int counter;
    int low;
};

Bytes unpack(float w)
{
    const auto bits = static_cast<uint32_t>(std::lround(static_cast<double>(w) * 16777216.0));
    return {static_cast<int>(bits >> 16), static_cast<int>((bits >> 8) & 255u), static_cast<int>(bits & 255u)};
}

}  // namespace

TEST(SparkPoolTest, LifeFallsByTwoOrOnePerStepWithThePoolsCounterFloorAndStaysLiveAtZero)
{
    struct Case {
        uint32_t floor;
        int lossAfterFirst;  // life lost per step after the first, for the first steps
        int stepsToZero;
    };
    for (const Case c : {Case{96, 2, 112}, Case{128, 1, 128}}) {
        SparkPool pool;
        resetSparkPool(pool);
        pool.positions[5] = Vec4{1.0f, 2.0f, 3.0f, kFreshSparkW};
        pool.velocities[5] = Vec4{6.0f, 0.0f, -12.0f, 25.0f};
        int zeroAt = -1;
        for (int step = 1; step <= 200; ++step) {
            ageSparkPool(pool, c.floor);
            const Bytes b = unpack(pool.positions[5].w);
            EXPECT_EQ(b.counter, static_cast<int>(c.floor));
            EXPECT_EQ(b.low, 255);
            if (step <= 3) {
                EXPECT_EQ(b.life, 127 - c.lossAfterFirst * (step - 1)) << "step " << step;
            }
            if (b.life == 0 && zeroAt < 0)
                zeroAt = step;
        }
        EXPECT_EQ(zeroAt, c.stepsToZero) << "floor " << c.floor;
        EXPECT_NE(pool.positions[5].w, 0.0f);  // never emptied by ageing
        EXPECT_EQ(pool.velocities[5].w, 25.0f);
        EXPECT_EQ(pool.velocities[5].x, 6.0f);
        EXPECT_EQ(pool.velocities[5].y, -0.5f * 200.0f);
        // Empty slots are neither aged nor moved.
        EXPECT_EQ(pool.positions[4].w, 0.0f);
        EXPECT_EQ(pool.velocities[4].y, 0.0f);
    }
}

TEST(SparkPoolTest, AStepMovesASparkByItsVelocityOverOneSixtieth)
{
    SparkPool pool;
    resetSparkPool(pool);
    pool.positions[0] = Vec4{1.0f, 2.0f, 3.0f, kFreshSparkW};
    pool.velocities[0] = Vec4{60.0f, -30.0f, 6.0f, 20.0f};
    ageSparkPool(pool, 96);
    const float dt = 0.016666668f;
    EXPECT_EQ(pool.positions[0].x, 1.0f + 60.0f * dt);
    EXPECT_EQ(pool.positions[0].y, 2.0f + -30.0f * dt);
    EXPECT_EQ(pool.positions[0].z, 3.0f + 6.0f * dt);
    EXPECT_EQ(pool.velocities[0].y, -30.5f);
}

TEST(SparkPoolTest, EmissionFillsTheRingInOrderAndWrapsOverTheOldestSlots)
{
    SparkPool pool;
    resetSparkPool(pool);
    const Vec3 origin{4.0f, 5.0f, 6.0f};
    for (int step = 0; step < 1366; ++step)
        emitSparks(pool, origin, 0.0f, 0.0f, 0.0f, 9);
    EXPECT_EQ(pool.cursor, 6u);  // 12294 sparks
    for (uint32_t i = 0; i < kSparkPoolSize; ++i) {
        ASSERT_EQ(pool.positions[i].w, kFreshSparkW) << i;
        ASSERT_EQ(pool.positions[i].x, 4.0f);
    }
}

TEST(SparkPoolTest, WithoutRotationSparksLeaveInAStretchedConeAroundZ)
{
    crtSrand(7);
    SparkPool pool;
    resetSparkPool(pool);
    emitSparks(pool, Vec3{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 2000);
    for (uint32_t i = 0; i < 2000; ++i) {
        const Vec4 v = pool.velocities[i];
        const float speed = v.w;
        ASSERT_GE(speed, 20.0f);
        ASSERT_LE(speed, 30.0f);
        // Undo the stretch: a unit direction within 60 / speed degrees of +z.
        const Vec3 d{v.x / speed / 4.0f, v.y / speed / 5.0f, v.z / speed};
        ASSERT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-4f);
        const float polarDegrees = std::acos(std::min(d.z, 1.0f)) * 180.0f / 3.14159f;
        ASSERT_LE(polarDegrees, 60.0f / speed + 1e-2f) << i;
    }
    // Tilting by -90 degrees about x turns the fountain from +z to +y.
    emitSparks(pool, Vec3{0.0f, 0.0f, 0.0f}, -90.0f, 0.0f, 0.0f, 1);
    const Vec4 up = pool.velocities[2000];
    EXPECT_GT(up.y, 0.9f * up.w);
}
