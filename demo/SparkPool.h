#pragma once
// A store of sparks for part six's fountains: a ring of 12288 slots of position and velocity that
// the CPU ages and emits into at a fixed 1/60 s step, uploaded whole to two GL array buffers every
// frame. A spark's position w packs three bytes, life, a second counter and a low byte, as the
// 24-bit fraction (life x 65536 + counter x 256 + low) / 2^24; a w of exactly 0 marks a slot
// never written since the last reset, which is neither aged nor moved.
//
// The pools live in static storage (their arrays are freed at exit); their GL buffers live until
// the process ends.

#include "render/VectorMath.h"

#include <cstdint>
#include <vector>

// Slots of a pool.
constexpr uint32_t kSparkPoolSize = 12288;
// w of a freshly emitted spark: life 128, counter 128, low byte 255.
constexpr float kFreshSparkW = 0.50196832f;

struct SparkPool {
    std::vector<Vec4> positions;   // x, y, z and the packed state w
    std::vector<Vec4> velocities;  // units per second; w the launch speed
    uint32_t cursor = 0;           // slot of the next emission, a ring over the pool
    uint32_t positionBuffer = 0;   // GL array buffer of the positions
    uint32_t velocityBuffer = 0;   // GL array buffer of the velocities
};

// Sizes both arrays to the pool size, every entry zero, cursor 0: the pool is empty.
void resetSparkPool(SparkPool& pool);

// One 1/60 s step of every live spark: life down, the counter raised to counterFloor when below
// 128, moved by its velocity, and pulled down by gravity.
void ageSparkPool(SparkPool& pool, uint32_t counterFloor);

// Emits count sparks at origin into a cone around +z, stretched 4 x 5 across and turned by the Euler
// angles (degrees) given as the three rotation tracks' values, each spark drawing three random
// numbers from the process-wide generator.
void emitSparks(SparkPool& pool, const Vec3& origin, float rotationX, float rotationY, float rotationZ, int count);
