// The curl-noise field on PoCL: the noise image is fully written and continuous, ApplyCurl adds a
// weighted force, and that force field is divergence free (its Jacobian's trace is near zero).

#include "ClTestSupport.h"
#include "GlTestContext.h"
#include "particles/Affectors.h"
#include "particles/CurlNoise.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"
#include "particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<Vec4> readForces(const ParticleBuffer& buffer)
{
    std::vector<Vec4> values(static_cast<size_t>(buffer.count));
    clEnqueueReadBuffer(oclContext.queue.get(), buffer.forces.get(), CL_TRUE, 0, values.size() * sizeof(Vec4),
                        values.data(), 0, nullptr, nullptr);
    return values;
}

class CurlNoiseTest : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        enterParticleScratch(testing::UnitTest::GetInstance()->current_test_info()->name());
        ensureOclContext();
        applyCurlProgram.reset(nullptr);
        applyCurlKernel.reset(nullptr);
        system.init("testSprite", "testSprite", "null");
        noise.init();
        noise.update(0.02f);
    }

    ParticleSystem system;
    CurlNoise noise;
};

}  // namespace

TEST_F(CurlNoiseTest, UpdateWritesEveryTexelWithSharedCornersAndOnlyTheFirstGetsTheKernel)
{
    EXPECT_EQ(noise.size, 256);
    ASSERT_TRUE(noise.noiseKernel);
    std::vector<unsigned char> texels(256 * 256 * 4, 0);
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {256, 256, 1};
    // Clear to a value the noise never gives, regenerate, and read back.
    const cl_float4 sentinel{{0, 0, 0, 0}};
    clEnqueueFillImage(oclContext.queue.get(), noise.image.get(), &sentinel, origin, region, 0, nullptr, nullptr);
    noise.update(0.0166f);
    EXPECT_EQ(oclContext.err, CL_SUCCESS);
    clEnqueueReadImage(oclContext.queue.get(), noise.image.get(), CL_TRUE, origin, region, 0, 0, texels.data(), 0,
                       nullptr, nullptr);
    auto at = [&](int x, int y, int channel) { return texels[static_cast<size_t>(((y & 255) * 256 + (x & 255)) * 4 + channel)]; };
    int unwritten = 0, seams = 0, lo = 255, hi = 0, jump = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            unwritten += at(x, y, 0) == 0 && at(x, y, 1) == 0 && at(x, y, 2) == 0 && at(x, y, 3) == 0;
            // Corner (x+1, y) of this texel is corner (0, 0) of its right neighbour, and so on,
            // across the image's edges too: the potential tiles without seams.
            seams += at(x, y, 1) != at(x + 1, y, 0) || at(x, y, 2) != at(x, y + 1, 0) || at(x, y, 3) != at(x + 1, y + 1, 0);
            lo = std::min<int>(lo, at(x, y, 0));
            hi = std::max<int>(hi, at(x, y, 0));
            jump = std::max({jump, std::abs(at(x, y, 1) - at(x, y, 0)), std::abs(at(x, y, 2) - at(x, y, 0))});
        }
    EXPECT_EQ(unwritten, 0);
    EXPECT_EQ(seams, 0);
    EXPECT_GT(hi - lo, 100) << "the potential should vary";
    // Simplex noise is smooth: about nine features across the image change a corner by about 20 of
    // 255 at most from one texel to the next. A corner or gradient picked from the wrong simplex
    // shows as jumps several times larger.
    EXPECT_LT(jump, 40);

    CurlNoise second;
    second.init();
    EXPECT_FALSE(second.noiseKernel);
    EXPECT_TRUE(second.image);
}

TEST_F(CurlNoiseTest, ForceIsWeightedPerAxisAndDivergenceFree)
{
    // Base points scattered over two periods of the field, each with its six neighbours at +-h.
    constexpr int kPoints = 1000;
    constexpr float kStep = 0.02f / 32.0f;  // a fiftieth of a texel: few stencils cross a cell edge
    const int count = static_cast<int>(globalSizeFor(kPoints * 7));
    system.addBuffer("Curl", count);
    ParticleBuffer& buffer = system.buffers[0];
    std::vector<Vec4> positions(static_cast<size_t>(count), Vec4{0, 0, 0, 1});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-8.0f, 8.0f);
    for (int i = 0; i < kPoints; ++i) {
        const Vec4 p{coordinate(random), coordinate(random), coordinate(random), 1};
        for (int k = 0; k < 7; ++k) {
            Vec4 q = p;
            if (k > 0)
                (&q.x)[(k - 1) / 2] += (k % 2 ? kStep : -kStep);
            positions[static_cast<size_t>(i * 7 + k)] = q;
        }
    }
    buffer.addSegment(count, positions.data(), nullptr, nullptr);

    system.clearForces(0);
    system.applyCurl(0, noise, 1.0f, 1.0f, 1.0f, 1.0f);
    const std::vector<Vec4> unit = readForces(buffer);
    system.clearForces(0);
    system.applyCurl(0, noise, 0.05f, 1.0f, 1.0f, 0.3f);
    const std::vector<Vec4> weighted = readForces(buffer);

    double traceSum = 0, jacobianSum = 0, forceSum = 0;
    for (int i = 0; i < kPoints; ++i) {
        const Vec4* f = &unit[static_cast<size_t>(i * 7)];
        std::array<std::array<double, 3>, 3> jacobian{};  // [component][axis]
        for (int axis = 0; axis < 3; ++axis)
            for (int c = 0; c < 3; ++c)
                jacobian[static_cast<size_t>(c)][static_cast<size_t>(axis)] =
                    ((&f[1 + 2 * axis].x)[c] - (&f[2 + 2 * axis].x)[c]) / (2.0 * kStep);
        double norm = 0;
        for (const auto& row : jacobian)
            for (double e : row)
                norm += e * e;
        traceSum += std::abs(jacobian[0][0] + jacobian[1][1] + jacobian[2][2]);
        jacobianSum += std::sqrt(norm);
        forceSum += std::sqrt(double(f[0].x) * f[0].x + double(f[0].y) * f[0].y + double(f[0].z) * f[0].z);
    }
    EXPECT_GT(forceSum / kPoints, 0.5) << "the field should push";
    EXPECT_LT(traceSum / jacobianSum, 0.02) << traceSum / jacobianSum << ": mean |div F| against the mean size of F's derivatives";

    for (size_t i = 0; i < 50; ++i) {
        EXPECT_NEAR(weighted[i].x, 0.05f * unit[i].x, 1e-5f * std::max(1.0f, std::abs(unit[i].x)));
        EXPECT_NEAR(weighted[i].y, 0.05f * unit[i].y, 1e-5f * std::max(1.0f, std::abs(unit[i].y)));
        EXPECT_NEAR(weighted[i].z, 0.015f * unit[i].z, 1e-5f * std::max(1.0f, std::abs(unit[i].z)));
    }
}

// ApplyCurl against the field its source describes, evaluated here from the image it reads:
// F = (dC/dy - dB/dz, dA/dz - dC/dx, dB/dx - dA/dy) with A = N(y, z), B = N(z + 97, x + 41) and
// C = N(x + 183, y + 129) in texels (32 per unit), N bilinear in its cell, the image holding N / 2 + 1 / 2.
// The force is that curl plus a steady wind of 6 along +x, times a strength of 40 and the weight.
// Positions on both sides of zero, on cell edges and far out, where the texels wrap.
TEST_F(CurlNoiseTest, ForceIsTheCurlOfTheImagesBilinearPotential)
{
    constexpr double kStrength = 40.0, kWind = 6.0;
    std::vector<unsigned char> texels(256 * 256 * 4);
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {256, 256, 1};
    clEnqueueReadImage(oclContext.queue.get(), noise.image.get(), CL_TRUE, origin, region, 0, 0, texels.data(), 0,
                       nullptr, nullptr);
    // (dN/du, dN/dv) per unit of particle space at texel coordinates (u, v).
    auto gradient = [&](double u, double v) {
        const double cu = std::floor(u), cv = std::floor(v), fu = u - cu, fv = v - cv;
        const size_t texel = static_cast<size_t>(((static_cast<long long>(cv) & 255) * 256 + (static_cast<long long>(cu) & 255)) * 4);
        double c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = texels[texel + static_cast<size_t>(k)] / 255.0;
        const double du = (c[1] - c[0]) + ((c[3] - c[2]) - (c[1] - c[0])) * fv;
        const double dv = (c[2] - c[0]) + ((c[3] - c[1]) - (c[2] - c[0])) * fu;
        return std::array<double, 2>{du * 64.0, dv * 64.0};
    };
    const Vec4 cases[] = {
        {0.1f, 0.2f, 0.3f, 1},          {-0.01f, -3.97f, 2.5f, 0},     {-8.0f, 7.99f, -0.5f, 1},
        {3.125f, -2.0f, 0.15625f, 1},   {-0.03125f, 0.0f, -7.0f, 1},   {1000.3f, -2000.7f, 55.1f, 1},
        {-123456.0f, 654.25f, 9.0f, 1}, {5.5f, -5.5f, 0.0001f, 1},
    };
    const int count = 256;
    system.addBuffer("Reference", count);
    ParticleBuffer& buffer = system.buffers[0];
    std::vector<Vec4> positions(count, Vec4{0, 0, 0, 0});
    std::copy(std::begin(cases), std::end(cases), positions.begin());
    buffer.addSegment(count, positions.data(), nullptr, nullptr);
    // Forces already gathered stay and take the curl on top; w is left alone.
    std::vector<Vec4> before(count, Vec4{0.5f, -1.0f, 2.0f, 7.0f});
    clEnqueueWriteBuffer(oclContext.queue.get(), buffer.forces.get(), CL_TRUE, 0, count * sizeof(Vec4), before.data(), 0,
                         nullptr, nullptr);
    system.applyCurl(0, noise, 0.5f, 1.0f, 2.0f, -1.0f);
    const std::vector<Vec4> forces = readForces(buffer);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const double x = double(cases[i].x) * 32.0, y = double(cases[i].y) * 32.0, z = double(cases[i].z) * 32.0;
        const auto a = gradient(y, z), b = gradient(z + 97.0, x + 41.0), c = gradient(x + 183.0, y + 129.0);
        const double expected[3] = {0.5 + 0.5 * kStrength * (c[1] - b[0] + kWind), -1.0 + 1.0 * kStrength * (a[1] - c[0]),
                                    2.0 - 0.5 * kStrength * (b[1] - a[0])};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR((&forces[i].x)[k], expected[k], 1e-3 + 1e-4 * std::abs(expected[k])) << "case " << i << " axis " << k;
        EXPECT_EQ(forces[i].w, 7.0f);
    }
}

// The limiter on a group that rests all at once: each run a resting particle starts moving with
// chance a.y times the runs it has rested (its age over the run's value), so the share still
// resting after n runs is the product of (1 - k a.y) for k = 1..n; whatever value a run ages by.
TEST_F(CurlNoiseTest, LimiterReleasesWithAChanceThatGrowsWithTheRunsRested)
{
    ClRef<cl_kernel> limiter;
    createAffectorKernel("SetLifeRandomizedLimiter", limiter);
    constexpr int kCount = 163840;
    system.addBuffer("Rest", kCount);
    ParticleBuffer& buffer = system.buffers[0];
    const std::vector<Vec4> zero(kCount, Vec4{0, 0, 0, 0}), resting(kCount, Vec4{120, 0, 0, 0});
    buffer.addSegment(kCount, zero.data(), zero.data(), resting.data());
    struct Case {
        float chance, value;
        int runs;
    };
    const Case cases[] = {
        {1.0f / 255.0f, 1.0f / 60.0f, 1}, {1.0f / 255.0f, 1.0f / 60.0f, 19}, {1.0f / 255.0f, 0.05f, 40},
        {1.0f / 255.0f, 1.0f / 60.0f, 80}, {0.0f, 1.0f / 60.0f, 200},     {0.02f, 0.1f, 10},
    };
    for (const Case& c : cases) {
        clEnqueueWriteBuffer(oclContext.queue.get(), buffer.data.get(), CL_TRUE, 0, kCount * sizeof(Vec4),
                             resting.data(), 0, nullptr, nullptr);
        for (int run = 0; run < c.runs; ++run)
            system.runAffector(limiter, 0, c.value, Vec4{6, c.chance, 0, 2}, Vec4{999, 0, 0, 0});
        clFinish(oclContext.queue.get());
        std::vector<Vec4> after(kCount);
        clEnqueueReadBuffer(oclContext.queue.get(), buffer.data.get(), CL_TRUE, 0, kCount * sizeof(Vec4), after.data(),
                            0, nullptr, nullptr);
        int stillResting = 0;
        for (const Vec4& d : after)
            stillResting += d.y == 0.0f;
        double expected = 1.0;
        for (int k = 1; k <= c.runs; ++k)
            expected *= std::max(0.0, 1.0 - k * double(c.chance));
        const double share = double(stillResting) / kCount;
        EXPECT_NEAR(share, expected, 0.01 + 0.03 * expected)
            << "chance " << c.chance << ", value " << c.value << ", " << c.runs << " runs";
        if (expected < 1e-5) {
            EXPECT_LE(stillResting, 10) << c.runs << " runs";
        }
    }
}

// Part four's step on a word-sized group resting on its spawn points: the limiter sets it moving
// within a fraction of a second, the curl noise frays it and blows it downwind (+x) out of a
// picture within two seconds, and the particles fade as life runs out.
TEST_F(CurlNoiseTest, PartFourStepFraysARestingGroupAndBlowsItDownwind)
{
    ClRef<cl_kernel> limiter, colourFromLife;
    createAffectorKernel("SetLifeRandomizedLimiter", limiter);
    createAffectorKernel("SetColorFromLife", colourFromLife);
    constexpr int kCount = 4096;
    system.addBuffer("Greet", kCount);
    ParticleBuffer& buffer = system.buffers[0];
    // A block 3.2 wide and 0.4 high round the origin, as a word lies in its own coordinates.
    std::vector<Vec4> start(kCount), velocities(kCount, Vec4{0, 0, 0, 0}), data(kCount, Vec4{120, 0, 0, 0});
    for (int i = 0; i < kCount; ++i)
        start[static_cast<size_t>(i)] = Vec4{float(i % 256) * 0.0125f - 1.6f, float(i / 256) * 0.025f - 0.2f, 0.0f, 0.0f};
    buffer.addSegment(kCount, start.data(), velocities.data(), data.data());
    system.runAffector(colourFromLife, 0, 0.0f, Vec4{120, 0, 0, 0}, Vec4{0, 0, 0, 0});

    const float dt = 1.0f / 60.0f;
    auto steps = [&](int n) {
        for (int step = 0; step < n; ++step) {
            noise.update(dt);
            system.clearForces(0);
            system.runAffector(limiter, 0, dt, Vec4{6, 0.003921568f, 0, 2}, Vec4{999, 0, 0, 0});
            system.applyCurl(0, noise, 0.05f, 1.0f, 1.0f, 0.3f);
            system.updatePositions(0, dt, Vec4{999, 0, 0, 0});
            system.runAffector(colourFromLife, 0, dt, Vec4{5, 0, 0, 0}, Vec4{0, 0, 0, 0});
        }
        clFinish(oclContext.queue.get());
    };
    auto read = [&](std::vector<Vec4>& positions, std::vector<Vec4>& records) {
        glFinish();
        positions.resize(kCount);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, kCount * 16, positions.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        records.resize(kCount);
        clEnqueueReadBuffer(oclContext.queue.get(), buffer.data.get(), CL_TRUE, 0, kCount * 16, records.data(), 0,
                            nullptr, nullptr);
    };

    // A third of a second in: about half is moving, and what rests has not moved.
    steps(20);
    std::vector<Vec4> positions, records;
    read(positions, records);
    int moving = 0;
    for (int i = 0; i < kCount; ++i) {
        const Vec4& d = records[static_cast<size_t>(i)];
        const Vec4& p = positions[static_cast<size_t>(i)];
        const Vec4& s0 = start[static_cast<size_t>(i)];
        if (d.y == 0.0f) {
            EXPECT_EQ(d.x, 120.0f);
            EXPECT_TRUE(p.x == s0.x && p.y == s0.y && p.z == s0.z) << "particle " << i;
            EXPECT_EQ(p.w, 1.0f);
            continue;
        }
        ++moving;
        EXPECT_GE(d.w, 6.0f);
        EXPECT_LE(d.w, 8.0f);
        EXPECT_LT(d.x, d.w);
    }
    EXPECT_GT(moving, kCount * 4 / 10);
    EXPECT_LT(moving, kCount * 8 / 10);

    // 110 steps in (39 rows of the show's timeline): every particle moving, all but one in a
    // hundred carried at least 5.5 units downwind, and the first to move fading.
    steps(90);
    read(positions, records);
    int carried = 0, faded = 0;
    for (int i = 0; i < kCount; ++i) {
        const Vec4& d = records[static_cast<size_t>(i)];
        const Vec4& p = positions[static_cast<size_t>(i)];
        EXPECT_EQ(d.y, 1.0f) << "particle " << i << " still rests";
        EXPECT_FLOAT_EQ(p.w, std::min(1.0f, std::max(d.x, 0.0f) / 5.0f));
        carried += p.x - start[static_cast<size_t>(i)].x >= 5.5f;
        faded += p.w < 1.0f;
    }
    EXPECT_GT(carried, kCount * 99 / 100);
    EXPECT_GT(faded, 0) << "the first to move have less than 5 s left and fade";
}
