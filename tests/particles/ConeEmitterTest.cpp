// Cone emitters on PoCL with a real GL context: batches go round their segment as a ring (wrapping
// past its end), particles start at the carrier's position inside the cone at the track-given
// speed, and the orientation follows the axis mode and the rotation tracks.

#include "ClTestSupport.h"
#include "GlTestContext.h"
#include "core/CrtRandom.h"
#include "core/timeline/SyncDevice.h"
#include "particles/ConeEmitter.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleSystem.h"
#include "scene/AnimCurve.h"
#include "scene/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// A curve set holding each channel at a constant value.
AnimCurveSet constantCurves(const std::vector<float>& values)
{
    // Builds nine curves, channels 0 to 8, each with one key at time 0 holding values[channel], so
    // values needs at least nine entries. In these tests channels 0 to 2 give the carrier's
    // position and channels 3 to 5 its rotation angles.
    AnimCurveSet set;
    for (int channel = 0; channel < 9; ++channel) {
        AnimCurve curve;
        curve.channel = channel;
        const float v = values[static_cast<size_t>(channel)];
        curve.keys.push_back(AnimKey{0.0f, v, v, v});
        set.push_back(curve);
    }
    return set;
}

// One key at row 0 makes the track read value at every time, and keyCount is set to match the
// replaced key list.
void setTrack(SyncDevice& device, const std::string& name, float value)
{
    SyncTrack* track = device.getTrack(name);
    track->keys = {SyncKey{0, value, 0}};
    track->keyCount = 1;
}

// The read blocks (CL_TRUE), so the vector is filled by the time this returns. It reads count Vec4
// values from offset 0 of stream.
std::vector<Vec4> readStream(cl_mem stream, int count)
{
    std::vector<Vec4> values(static_cast<size_t>(count));
    clEnqueueReadBuffer(oclContext.queue.get(), stream, CL_TRUE, 0, values.size() * sizeof(Vec4), values.data(), 0,
                        nullptr, nullptr);
    return values;
}

// Indices whose data record was written (state 1).
std::set<int> emittedIndices(const ParticleBuffer& buffer)
{
    std::set<int> indices;
    const std::vector<Vec4> data = readStream(buffer.data.get(), buffer.count);
    for (int i = 0; i < buffer.count; ++i)
        if (data[static_cast<size_t>(i)].y == 1.0f)
            indices.insert(i);
    return indices;
}

std::set<int> range(int from, int to)
{
    std::set<int> r;
    for (int i = from; i < to; ++i)
        r.insert(i);
    return r;
}

class ConeEmitterTest : public testing::Test {
protected:
    // The GL context comes first because ensureOclContext must follow it for GL sharing. The
    // scratch folder is entered before OpenCL and the particle system are set up, so these start
    // with kernels/, shaders/ and textures/ in the working directory.
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        enterParticleScratch(testing::UnitTest::GetInstance()->current_test_info()->name());
        ensureOclContext();
        system.init("testSprite", "testSprite", "null");
        mesh.name = "rocket";
        mesh.axisMode = 1;
        mesh.instances.push_back(constantCurves({1, 2, 3, 0, 0, 0, 1, 1, 1}));
    }

    // Zeroes every data record, so that after the next emit, emittedIndices sees only what that
    // one call wrote.
    void clearData(ParticleBuffer& buffer)
    {
        std::vector<Vec4> zeros(static_cast<size_t>(buffer.count), Vec4{0, 0, 0, 0});
        clEnqueueWriteBuffer(oclContext.queue.get(), buffer.data.get(), CL_TRUE, 0, zeros.size() * sizeof(Vec4),
                             zeros.data(), 0, nullptr, nullptr);
    }

    ParticleSystem system;
    Mesh mesh;
    SyncDevice device{"sync/sync"};
};

}  // namespace

TEST_F(ConeEmitterTest, BatchesGoRoundTheSegmentAndWrapPastItsEnd)
{
    // The three segments are [0,100), [100,200) and [200,512). The expected indices show the
    // emitter working only inside the middle segment, 30 particles at a time.
    system.addBuffer("Ring", 512);
    ParticleBuffer& buffer = system.buffers[0];
    buffer.addSegment(100, nullptr, nullptr, nullptr);
    buffer.addSegment(100, nullptr, nullptr, nullptr);  // {100, 200}
    buffer.addSegment(312, nullptr, nullptr, nullptr);
    ConeEmitter emitter;
    emitter.init("Test_", &system, &mesh, 0, 0, 1, 30, &device);
    // cursor and batchEnd count from the segment's start, not from the buffer's start.
    EXPECT_EQ(emitter.cursor, 0);
    EXPECT_EQ(emitter.batchEnd, 30);

    // The fourth batch covers relative slots 90 to 119, which runs past the segment's size of 100.
    // It therefore takes 190..199 and then wraps to the first 20 slots, 100..119.
    std::set<int> wrapped = range(190, 200);
    for (int i = 100; i < 120; ++i)
        wrapped.insert(i);
    const std::vector<std::set<int>> expected = {range(100, 130), range(130, 160), range(160, 190), wrapped,
                                                 range(120, 150)};
    for (size_t call = 0; call < expected.size(); ++call) {
        SCOPED_TRACE(call);
        clearData(buffer);
        emitter.emit(0.0f, 0.0f);
        EXPECT_EQ(emittedIndices(buffer), expected[call]);
    }
    // Five batches move the cursor 150 from 0. Kept within the segment of 100, that gives 50, with
    // batchEnd 30 ahead at 80.
    EXPECT_EQ(emitter.cursor, 50);
    EXPECT_EQ(emitter.batchEnd, 80);
}

TEST_F(ConeEmitterTest, LastBatchBeforeTheEndOfAFullBufferWrapsFourParticles)
{
    system.addBuffer("Missile", 65536);
    ParticleBuffer& buffer = system.buffers[0];
    buffer.addSegment(65536, nullptr, nullptr, nullptr);
    ConeEmitter emitter;
    emitter.init("Missile1_", &system, &mesh, 0, 0, 0, 20, &device);
    // The state after 3276 calls.
    emitter.cursor = 65520;
    // batchEnd is cursor + 20. This batch therefore takes the 16 slots 65520..65535 and wraps for
    // 4 more, 0..3, so the next batch starts at 4.
    emitter.batchEnd = 65540;
    emitter.emit(0.0f, 0.0f);
    std::set<int> expected = range(65520, 65536);
    for (int i = 0; i < 4; ++i)
        expected.insert(i);
    EXPECT_EQ(emittedIndices(buffer), expected);
    clearData(buffer);
    emitter.emit(0.0f, 0.0f);
    EXPECT_EQ(emittedIndices(buffer), range(4, 24));
    EXPECT_EQ(emitter.cursor, 24);
}

TEST_F(ConeEmitterTest, ParticlesLeaveTheCarrierInsideTheConeAtTheTrackSpeed)
{
    system.addBuffer("Cone", 256);
    ParticleBuffer& buffer = system.buffers[0];
    buffer.addSegment(256, nullptr, nullptr, nullptr);
    setTrack(device, "Cone_eA", 50.0f);   // speed 5
    setTrack(device, "Cone_eS", 0.25f);   // half angle atan(0.25)
    setTrack(device, "Cone_eSR", 0.5f);   // speeds from 0.75 to 1.25 times
    ConeEmitter emitter;
    emitter.init("Cone_", &system, &mesh, 0, 0, 0, 64, &device);
    emitter.emit(0.0f, 0.0f);

    // Axis mode 1 with no rotation: rows (1, 0, 0), (0, 0, -1), (0, 1, 0).
    const float rows[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(emitter.rotation.at(r, c), rows[r][c]) << r << "," << c;
    EXPECT_EQ(emitter.speed, 5.0f);
    EXPECT_EQ(emitter.position.x, 1.0f);
    EXPECT_EQ(emitter.position.z, 3.0f);

    // glFinish completes pending GL work before the vertex buffer is read back. 256 * 16 bytes is
    // 256 Vec4 values.
    glFinish();
    std::vector<Vec4> positions(256);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 256 * 16, positions.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const std::vector<Vec4> velocities = readStream(buffer.velocities.get(), 256);
    const std::vector<Vec4> data = readStream(buffer.data.get(), 256);
    // The cone's axis, the carrier's local -y, points along world -z in this orientation.
    const float cosHalfAngle = 1.0f / std::sqrt(1.0f + 0.25f * 0.25f);
    // Only the first 64 slots, one batch, are checked. Each particle starts exactly at the
    // carrier's position (1, 2, 3) with w 1.
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        const Vec4& p = positions[static_cast<size_t>(i)];
        const Vec4& v = velocities[static_cast<size_t>(i)];
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(p.z, 3.0f);
        EXPECT_EQ(p.w, 1.0f);
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // The 1e-4 slack covers float rounding at the ends of the range 3.75 to 6.25.
        EXPECT_GE(speed, 5.0f * 0.75f - 1e-4f);
        EXPECT_LE(speed, 5.0f * 1.25f + 1e-4f);
        EXPECT_GE(-v.z / speed, cosHalfAngle - 1e-5f);
        EXPECT_GE(data[static_cast<size_t>(i)].x, 2.0f);
        EXPECT_LE(data[static_cast<size_t>(i)].x, 4.0f);
    }
    EXPECT_EQ(data[64].y, 0.0f) << "the rest of the rounded-up range does nothing";
}

TEST_F(ConeEmitterTest, JitterAddsUpToTwiceItselfAndAxisModeZeroTakesTrackOffsets)
{
    system.addBuffer("Jitter", 256);
    system.buffers[0].addSegment(256, nullptr, nullptr, nullptr);
    mesh.axisMode = 0;
    mesh.instances[0] = constantCurves({0, 0, 0, 20, 30, 40, 1, 1, 1});
    setTrack(device, "J_eA", 30.0f);
    setTrack(device, "J_eJ", 5.0f);   // jitter 0.5
    setTrack(device, "J_eRX", 10.0f);
    ConeEmitter emitter;
    emitter.init("J_", &system, &mesh, 0, 0, 0, 20, &device);

    // Seeding twice lets the test take the same first draw that emit takes, so the exact speed can
    // be checked. eA 30 gives a base of 3, and the draw over 32767, times twice the jitter of 0.5,
    // adds between 0 and 1.
    crtSrand(12345);
    const int draw = crtRand();
    crtSrand(12345);
    emitter.emit(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(emitter.jitter, 0.5f);
    EXPECT_EQ(emitter.speed, 3.0f + static_cast<float>(draw) / (32767.0f / 1.0f));
    EXPECT_GE(emitter.speed, 3.0f);
    EXPECT_LE(emitter.speed, 4.0f);
    // Mode 0: (RY + eRX, RX + eRY, RZ + eRZ).
    EXPECT_EQ(emitter.eulerDegrees.x, 40.0f);
    EXPECT_EQ(emitter.eulerDegrees.y, 20.0f);
    EXPECT_EQ(emitter.eulerDegrees.z, 40.0f);
    const Mat3 expected = Mat3::fromEulerDegrees(40.0f, 20.0f, 40.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(emitter.rotation.at(r, c), expected.at(r, c));
}

TEST_F(ConeEmitterTest, AxisModeOneTurnsTheNegatedCurveAnglesAndIgnoresTheTrackOffsets)
{
    system.addBuffer("ModeOne", 256);
    system.buffers[0].addSegment(256, nullptr, nullptr, nullptr);
    mesh.instances[0] = constantCurves({0, 0, 0, 20, 30, 40, 1, 1, 1});
    setTrack(device, "M_eRX", 10.0f);
    setTrack(device, "M_eRY", 15.0f);
    setTrack(device, "M_eRZ", 25.0f);
    ConeEmitter emitter;
    emitter.init("M_", &system, &mesh, 0, 0, 0, 20, &device);
    // These values are set before emit and come from no curve or track. Finding them unchanged
    // afterwards shows that mode 1 does not write eulerDegrees.
    emitter.eulerDegrees = Vec3{7.0f, 8.0f, 9.0f};
    emitter.emit(0.0f, 0.0f);

    // E from (-RZ, -RX, -RY); then: swap its columns 1 and 2, negate row 2, transpose, and negate
    // the elements (2, 0) and (0, 2).
    const Mat3 e = Mat3::fromEulerDegrees(-40.0f, -20.0f, -30.0f);
    float m[3][3];
    for (int r = 0; r < 3; ++r) {
        m[r][0] = e.at(r, 0);
        m[r][1] = e.at(r, 2);
        m[r][2] = e.at(r, 1);
    }
    for (int c = 0; c < 3; ++c)
        m[2][c] = -m[2][c];
    float expected[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            expected[r][c] = m[c][r];
    expected[2][0] = -expected[2][0];
    expected[0][2] = -expected[0][2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(emitter.rotation.at(r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(emitter.eulerDegrees.x, 7.0f);
    EXPECT_EQ(emitter.eulerDegrees.y, 8.0f);
    EXPECT_EQ(emitter.eulerDegrees.z, 9.0f);
}
