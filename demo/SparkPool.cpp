/*
 * Runs the spark pools on the CPU. resetSparkPool empties a pool. emitSparks writes fresh sparks
 * at the ring cursor, each with a random launch velocity. ageSparkPool then steps every written
 * slot by 1/60 s, decoding the packed state in w and packing it again. Once the cursor wraps, new
 * sparks overwrite the oldest slots.
 */
#include "demo/SparkPool.h"

#include "core/CrtRandom.h"
#include "core/FloatToInt.h"

#include <cmath>

namespace {

constexpr float kStep = 0.016666668f;      // 1/60 s
constexpr float kGravity = -30.0f;         // units per second squared, along y
constexpr float kPi = 3.14159f;
constexpr float kTwoPi = 6.28318f;

}  // namespace

void resetSparkPool(SparkPool& pool)
{
    pool.positions.assign(kSparkPoolSize, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    pool.velocities.assign(kSparkPoolSize, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    pool.cursor = 0;
}

void ageSparkPool(SparkPool& pool, uint32_t counterFloor)
{
    for (uint32_t i = 0; i < kSparkPoolSize; ++i) {
        Vec4& p = pool.positions[i];
        Vec4& v = pool.velocities[i];
        // The decoding scales the bytes by 255 rather than 256: life and counter come out one lower
        // than they went in, and the counter ends up below 128 after every step.
        const float a = 255.0f * std::fmod(p.w, 1.0f);
        const float shifted = p.w * 256.0f;
        const float b = 255.0f * std::fmod(shifted, 1.0f);
        // A w of 0 means the slot has not been written since the reset, so it keeps its zero
        // position and velocity.
        if (a == 0.0f)
            continue;
        // For a fresh spark, a = 255 × 0.50196832 ≈ 128.002, so life becomes 127. b = 255 ×
        // frac(128.5039) ≈ 128.49, so counter becomes 127, which is below 128 and is replaced by
        // counterFloor.
        const int life = truncateToInt(a - 1.0f);
        int counter = truncateToInt(b - 1.0f);
        if (static_cast<uint32_t>(counter) < 128u)
            counter = static_cast<int>(counterFloor);
        // The move uses the velocity from before this step's gravity, which then lowers v.y by 30
        // / 60 = 0.5.
        p.x = p.x + v.x * kStep;
        p.y = p.y + v.y * kStep;
        p.z = p.z + v.z * kStep;
        // The low byte is always 255. The value stays below 2^24, which a float holds exactly, so
        // dividing by 2^24 keeps all three bytes.
        const uint32_t packed = static_cast<uint32_t>((life * 256 + counter) * 256 + 255);
        p.w = static_cast<float>(packed) * (1.0f / 16777216.0f);
        v.y = v.y + kGravity * kStep;
    }
}

void emitSparks(SparkPool& pool, const Vec3& origin, float rotationX, float rotationY, float rotationZ, int count)
{
    // A draw up to 32767 divided by this falls in 0 to 10, so speeds run from 20 to 30.
    const double speedDivisor = 32767.0 / (10.0 - 0.0);
    const double azimuthDivisor = 32767.0 / (360.0 - 0.0);
    const Mat3 rotation = Mat3::fromEulerDegrees(rotationY, rotationX, rotationZ);
    Mat3 stretch{};
    stretch.at(0, 0) = 4.0f;
    stretch.at(1, 1) = 5.0f;
    stretch.at(2, 2) = 1.0f;
    // The stretch acts on the direction first and the rotation second, so the cone is widened 4 x
    // 5 around +z before it is turned.
    const Mat3 m = mulMat3(rotation, stretch);
    for (int n = 0; n < count; ++n) {
        const uint32_t j = pool.cursor;
        pool.positions[j] = Vec4{origin.x, origin.y, origin.z, kFreshSparkW};

        const float speed = static_cast<float>(crtRand() / speedDivisor + 0.0) + 20.0f;
        // Faster sparks leave in a narrower cone: the polar angle spans 0 to 60 / speed degrees.
        const float lo = -30.0f / speed;
        const double hi = 30.0 / static_cast<double>(speed);
        const float span = static_cast<float>(hi) - lo;
        const float spread = lo + static_cast<float>(crtRand()) / (32767.0f / span);
        // Spread lies in lo to hi, so polar = hi + spread covers 0 to 2hi. At speed 20 that is 0
        // to 3 degrees, and at speed 30 it is 0 to 2 degrees.
        const float polarDegrees = static_cast<float>(hi + static_cast<double>(spread));
        const float polar = polarDegrees / 180.0f * kPi;

        const float azimuthDegrees = static_cast<float>(crtRand() / azimuthDivisor + 0.0);
        float azimuth = azimuthDegrees / 180.0f * kPi;
        // A draw at the top of the range maps to kTwoPi and wraps to 0.
        if (azimuth >= kTwoPi)
            azimuth -= kTwoPi;
        else if (azimuth < 0.0f)
            azimuth += kTwoPi;

        const float sinPolar = std::sin(polar);
        const Vec3 d{sinPolar * std::cos(azimuth), sinPolar * std::sin(azimuth), std::cos(polar)};
        const Vec3 v{m.at(0, 0) * d.x + m.at(0, 1) * d.y + m.at(0, 2) * d.z,
                     m.at(1, 0) * d.x + m.at(1, 1) * d.y + m.at(1, 2) * d.z,
                     m.at(2, 0) * d.x + m.at(2, 1) * d.y + m.at(2, 2) * d.z};
        // The stretched direction is not normalised again, so the sideways parts can grow by up to
        // 4 and 5, while w keeps the unscaled launch speed.
        pool.velocities[j] = Vec4{v.x * speed, v.y * speed, v.z * speed, speed};

        pool.cursor = j + 1 == kSparkPoolSize ? 0 : j + 1;
    }
}
