// Particle buffers and systems on PoCL with a real GL context: creation, segments, the shared
// update program, the three run shapes, and GL drawing what OpenCL wrote (zero-copy and the
// copy-through fallback).

#include "ClTestSupport.h"
#include "GlTestContext.h"
#include "particles/Affectors.h"
#include "particles/GlClSharing.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"
#include "particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include "core/EngineState.h"
#include "core/FixedSteps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

std::vector<Vec4> readStream(cl_mem stream, int count)
{
    std::vector<Vec4> values(static_cast<size_t>(count));
    clEnqueueReadBuffer(oclContext.queue.get(), stream, CL_TRUE, 0, values.size() * sizeof(Vec4), values.data(), 0,
                        nullptr, nullptr);
    return values;
}

std::vector<Vec4> readVertexBuffer(unsigned int vbo, int count)
{
    glFinish();
    std::vector<Vec4> values(static_cast<size_t>(count));
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(values.size() * sizeof(Vec4)), values.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}

bool allZero(const std::vector<Vec4>& values)
{
    return std::all_of(values.begin(), values.end(),
                       [](const Vec4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f; });
}

class ParticleSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        enterParticleScratch(testing::UnitTest::GetInstance()->current_test_info()->name());
        ensureOclContext();
        // The way the context chose, restored after a test that forces another.
        savedSharing = glClSharing();
        sharingSaved = true;
        // Each case starts as the program does: no shared program built yet.
        updateProgram.reset(nullptr);
        updatePositionsKernel.reset(nullptr);
        clearForcesKernel.reset(nullptr);
        spawnParticlesKernel.reset(nullptr);
    }
    void TearDown() override
    {
        if (sharingSaved)
            setGlClSharing(savedSharing);
    }

    GlClSharing savedSharing = GlClSharing::CopyThrough;
    bool sharingSaved = false;
};

}  // namespace

TEST_F(ParticleSystemTest, GlobalSizesRoundUpToWholeGroups)
{
    const std::vector<std::pair<int, size_t>> cases = {{1000, 1024}, {65536, 65536}, {163840, 163840}, {1, 256},
                                                       {256, 256},   {257, 512}};
    for (const auto& [count, global] : cases)
        EXPECT_EQ(globalSizeFor(count), global) << count;
}

TEST_F(ParticleSystemTest, NewBufferHasZeroStreamsSeedsAndLogsItsName)
{
    ParticleSystem system;
    system.init("testSprite", "testSprite", "null");
    testing::internal::CaptureStdout();
    system.addBuffer("Test", 512);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Particle buffer Test created successfully\n"), std::string::npos) << log;

    const ParticleBuffer& buffer = system.buffers[0];
    EXPECT_EQ(buffer.count, 512);
    EXPECT_TRUE(buffer.segments.empty());
    for (cl_mem stream : {buffer.velocities.get(), buffer.data.get(), buffer.forces.get(), buffer.auxOne.get(),
                          buffer.auxTwo.get(), buffer.auxThree.get()})
        EXPECT_TRUE(allZero(readStream(stream, 512)));
    EXPECT_TRUE(allZero(readVertexBuffer(buffer.vbo, 512)));

    std::vector<cl_uint> seeds(512);
    clEnqueueReadBuffer(oclContext.queue.get(), buffer.seeds.get(), CL_TRUE, 0, seeds.size() * 4, seeds.data(), 0,
                        nullptr, nullptr);
    std::sort(seeds.begin(), seeds.end());
    EXPECT_NE(seeds.front(), 0u);
    EXPECT_EQ(std::unique(seeds.begin(), seeds.end()), seeds.end());
}

TEST_F(ParticleSystemTest, SegmentsFollowEachOtherAndLandAtTheirOffsets)
{
    ParticleSystem system;
    system.init("testSprite", "testSprite", "null");
    system.addBuffer("Segments", 512);
    ParticleBuffer& buffer = system.buffers[0];

    std::vector<Vec4> first(200, Vec4{1, 1, 1, 1});
    std::vector<Vec4> positions(100), velocities(100), data(100);
    for (int i = 0; i < 100; ++i) {
        positions[static_cast<size_t>(i)] = Vec4{float(i), 2, 3, 1};
        velocities[static_cast<size_t>(i)] = Vec4{0, float(i), 0, 0};
        data[static_cast<size_t>(i)] = Vec4{5, 1, 0, float(i)};
    }
    buffer.addSegment(200, nullptr, first.data(), nullptr);
    buffer.addSegment(100, positions.data(), velocities.data(), data.data());
    buffer.addSegment(50, nullptr, nullptr, nullptr);

    ASSERT_EQ(buffer.segments.size(), 3u);
    EXPECT_EQ(buffer.segments[0].start, 0);
    EXPECT_EQ(buffer.segments[0].end, 200);
    EXPECT_EQ(buffer.segments[1].start, 200);
    EXPECT_EQ(buffer.segments[1].end, 300);
    EXPECT_EQ(buffer.segments[2].start, 300);
    EXPECT_EQ(buffer.segments[2].end, 350);

    // The second segment's velocities start at byte 3200 of the stream.
    const std::vector<Vec4> v = readStream(buffer.velocities.get(), 512);
    EXPECT_EQ(v[199].x, 1.0f);
    EXPECT_EQ(v[200].y, 0.0f);
    EXPECT_EQ(v[299].y, 99.0f);
    EXPECT_EQ(v[300].y, 0.0f);
    const std::vector<Vec4> d = readStream(buffer.data.get(), 512);
    EXPECT_EQ(d[0].x, 0.0f);
    EXPECT_EQ(d[250].w, 50.0f);
    const std::vector<Vec4> p = readVertexBuffer(buffer.vbo, 512);
    EXPECT_EQ(p[199].x, 0.0f);
    EXPECT_EQ(p[200].y, 2.0f);
    EXPECT_EQ(p[299].x, 99.0f);
    EXPECT_EQ(p[300].w, 0.0f);
}

TEST_F(ParticleSystemTest, FirstInitChoosesTheUpdateProgramForEverySystem)
{
    ParticleSystem first;
    testing::internal::CaptureStdout();
    first.init("testSprite", "testSprite", "null");
    ParticleSystem second;
    second.init("testSprite", "testSprite", "updateParticlesTrails.cl");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("kernels/updateParticles.cl build succeeded"), std::string::npos) << log;
    EXPECT_EQ(log.find("updateParticlesTrails.cl"), std::string::npos) << log;
    EXPECT_TRUE(first.applyForcesKernel);
    EXPECT_FALSE(second.applyForcesKernel);
    ASSERT_EQ(second.textures.size(), 1u);
    EXPECT_EQ(second.textures[0].name, "testSprite");
    EXPECT_EQ(second.shader.name, "testSprite");

    // The second system runs on the first one's kernels; its ApplyForces is not run at all.
    second.addBuffer("Second", 256);
    std::vector<Vec4> positions(256, Vec4{0, 0, 0, 1}), velocities(256, Vec4{2, 0, 0, 0}),
        data(256, Vec4{10, 1, 0, 10});
    second.buffers[0].addSegment(256, positions.data(), velocities.data(), data.data());
    second.applyForces(0, Vec4{0, -100, 0, 0});
    EXPECT_EQ(oclContext.err, CL_INVALID_KERNEL);
    second.clearForces(0);
    second.updatePositions(0, 0.25f, Vec4{999, 0, 0, 0});
    const std::vector<Vec4> moved = readVertexBuffer(second.buffers[0].vbo, 256);
    EXPECT_FLOAT_EQ(moved[17].x, 0.5f);
    EXPECT_FLOAT_EQ(moved[17].y, 0.0f);
}

TEST_F(ParticleSystemTest, ForcesDragAndIntegration)
{
    ParticleSystem system;
    system.init("testSprite", "testSprite", "null");
    system.addBuffer("Forces", 256);
    ParticleBuffer& buffer = system.buffers[0];
    std::vector<Vec4> positions(256, Vec4{0, 0, 0, 1}), velocities(256, Vec4{10, 0, 0, 0}), data(256);
    for (int i = 0; i < 256; ++i)
        data[static_cast<size_t>(i)] = i == 0 ? Vec4{10, 0, 0, 10} : i == 1 ? Vec4{0, 1, 0, 10} : Vec4{10, 1, 0, 10};
    buffer.addSegment(256, positions.data(), velocities.data(), data.data());

    const float savedDrag = particleDrag;
    particleDrag = 0.5f;
    system.applyForces(0, Vec4{0, -4, 0, 0});
    particleDrag = savedDrag;
    system.updatePositions(0, 0.5f, Vec4{999, 999, 999, 999});

    const std::vector<Vec4> p = readVertexBuffer(buffer.vbo, 256);
    const std::vector<Vec4> v = readStream(buffer.velocities.get(), 256);
    const std::vector<Vec4> d = readStream(buffer.data.get(), 256);
    // Moving particle: drag halves the speed, gravity adds -4 * 0.5 to vy, then it moves half a second.
    EXPECT_FLOAT_EQ(v[2].x, 5.0f);
    EXPECT_FLOAT_EQ(v[2].y, -2.0f);
    EXPECT_FLOAT_EQ(p[2].x, 2.5f);
    EXPECT_FLOAT_EQ(p[2].y, -1.0f);
    EXPECT_FLOAT_EQ(d[2].x, 9.5f);
    EXPECT_FLOAT_EQ(d[2].z, 0.5f);
    // A resting particle and a dead one keep their place.
    EXPECT_EQ(p[0].x, 0.0f);
    EXPECT_EQ(p[1].x, 0.0f);
    EXPECT_EQ(d[1].x, 0.0f);

    // The speed limit of the step holds velocities below value.x.
    system.clearForces(0);
    system.updatePositions(0, 0.5f, Vec4{1, 0, 0, 0});
    const std::vector<Vec4> limited = readStream(buffer.velocities.get(), 256);
    EXPECT_NEAR(std::sqrt(limited[2].x * limited[2].x + limited[2].y * limited[2].y), 1.0f, 1e-5f);
    EXPECT_TRUE(allZero(readStream(buffer.forces.get(), 256)));
}

TEST_F(ParticleSystemTest, AffectorRunColoursFromLifeOnTheFirstSegmentOnly)
{
    ParticleSystem system;
    system.init("testSprite", "testSprite", "null");
    ClRef<cl_kernel> colourFromLife;
    createAffectorKernel("SetColorFromLife", colourFromLife);
    system.addBuffer("Affected", 512);
    ParticleBuffer& buffer = system.buffers[0];
    std::vector<Vec4> positions(256, Vec4{0, 0, 0, 0.25f}), velocities(256), data(256, Vec4{2.5f, 0, 0, 0});
    data[3].x = 0.0f;
    data[4].x = 120.0f;
    buffer.addSegment(256, positions.data(), velocities.data(), data.data());
    buffer.addSegment(256, positions.data(), velocities.data(), data.data());

    system.runAffector(colourFromLife, 0, 0.0f, Vec4{5, 0, 0, 0}, Vec4{0, 0, 0, 0});
    clFinish(oclContext.queue.get());
    const std::vector<Vec4> p = readVertexBuffer(buffer.vbo, 512);
    EXPECT_FLOAT_EQ(p[0].w, 0.5f);
    EXPECT_FLOAT_EQ(p[255].w, 0.5f);
    EXPECT_EQ(p[3].w, 0.0f);
    EXPECT_EQ(p[4].w, 1.0f);
    // The fixed range of 163840 particles does not spill into the next segment.
    EXPECT_EQ(p[256].w, 0.25f);
    EXPECT_EQ(p[511].w, 0.25f);
}

namespace {

// A clock on which only the waits for GL pass, a microsecond of real wait reading as a second: any
// wait the fixed steps count ends a frame's steps, any they leave out costs nothing.
double waitClockStart = 0.0;
double waitClock()
{
    return 1e6 * (glWaitSeconds() - waitClockStart);
}

}  // namespace

// Of the waits for GL that the runs handing the positions to OpenCL begin with, the fixed steps
// leave out those of the frame's first step (which hold the previous frame's drawing) and count
// those of later steps: on the wait clock a backlog of sixteen and a half steps takes exactly two,
// for each kind of run and for a step of several runs, as part four's is.
TEST_F(ParticleSystemTest, FixedStepsLeaveOutTheWaitsForGlOfTheFirstStepOnly)
{
    ParticleSystem system;
    system.init("testSprite", "testSprite", "null");
    ClRef<cl_kernel> colourFromLife;
    createAffectorKernel("SetColorFromLife", colourFromLife);
    system.addBuffer("Waiting", 256);
    std::vector<Vec4> positions(256), velocities(256), data(256, Vec4{10, 1, 0, 10});
    system.buffers[0].addSegment(256, positions.data(), velocities.data(), data.data());
    const auto update = [&] { system.updatePositions(0, 0.01f, Vec4{999, 0, 0, 0}); };
    const auto colour = [&] { system.runAffector(colourFromLife, 0, 0.0f, Vec4{5, 0, 0, 0}, Vec4{0, 0, 0, 0}); };
    const struct {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"a shared run", update},
        {"an affector run", colour},
        {"clear, affector, shared run, affector", [&] {
             system.clearForces(0);
             colour();
             update();
             colour();
         }},
    };
    constexpr float kStep = 0.00625f;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The previous frame's drawing, left in GL's queue for the first step to wait for.
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        for (int n = 0; n < 20; ++n)
            glClear(GL_COLOR_BUFFER_BIT);
        waitClockStart = glWaitSeconds();
        std::vector<double> waits;
        float accumulated = 16.5f * kStep;
        const StepsTaken taken =
            takeFixedSteps(accumulated, StepBudget{kStep, kStepBudgetSeconds, waitClock, waitClock}, [&] {
                const double before = glWaitSeconds();
                step.run();
                waits.push_back(glWaitSeconds() - before);
            });
        clFinish(oclContext.queue.get());
        for (double wait : waits)
            EXPECT_GT(wait, 0.0) << "every step's hand-over waits for GL and records it";
        EXPECT_EQ(taken.steps, 2) << "the first step's waits left out, the second's counted";
        EXPECT_NEAR(taken.dropped, 14 * kStep, 1e-6f);
    }
}

// What OpenCL wrote, OpenGL draws from the same vertex buffer, in every way this stack can share
// it: in place on this CPU device, through mapping as on a device with memory of its own, and by
// the copy-through fallback.
TEST_F(ParticleSystemTest, GlDrawsWhatTheSharedRunWrote)
{
    cl_device_id device = oclContext.devices[static_cast<size_t>(oclContext.deviceIndex)];
    const GlClDevice description = describeGlClDevice(device);
    EXPECT_EQ(savedSharing, glClSharingFor(description));
    EXPECT_TRUE(description.persistentStorage) << "this stack offers GL 4.4 buffer storage";
    if (description.cpu) {
        EXPECT_EQ(savedSharing, GlClSharing::ZeroCopy);
    }
    for (GlClSharing way : {GlClSharing::ZeroCopy, GlClSharing::MappedBetweenRuns, GlClSharing::CopyThrough}) {
        SCOPED_TRACE(glClSharingName(way));
        setGlClSharing(way);
        ParticleSystem system;
        system.init("testSprite", "testSprite", "null");
        system.addBuffer("Drawn", 256);
        ParticleBuffer& buffer = system.buffers[0];
        // A column of particles at x = -0.5 moving right at 1 unit per second.
        std::vector<Vec4> positions(256), velocities(256, Vec4{1, 0, 0, 0}), data(256, Vec4{10, 1, 0, 10});
        for (int i = 0; i < 256; ++i)
            positions[static_cast<size_t>(i)] = Vec4{-0.5f, -0.5f + float(i) / 256.0f, 0, 1};
        buffer.addSegment(256, positions.data(), velocities.data(), data.data());
        system.clearForces(0);
        system.updatePositions(0, 0.5f, Vec4{999, 0, 0, 0});
        // Between runs the buffer is GL's: mapped on OpenCL's side when sharing by mapping.
        cl_uint mapCount = 0;
        clGetMemObjectInfo(buffer.positions, CL_MEM_MAP_COUNT, sizeof mapCount, &mapCount, nullptr);
        EXPECT_EQ(mapCount, way == GlClSharing::MappedBetweenRuns ? 1u : 0u);

        GLuint fbo = 0, colour = 0;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(system.shader.program);
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        glDrawArrays(GL_POINTS, 0, 256);
        std::vector<unsigned char> pixels(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
        glUseProgram(0);
        engine().currentShader = nullptr;

        auto red = [&](int x, int y) { return pixels[static_cast<size_t>((y * 64 + x) * 4)]; };
        // NDC x = 0 is column 32, x = -0.5 column 16; the column spans rows 16 to 48.
        EXPECT_GT(red(32, 32), 200);
        EXPECT_GT(red(31, 20), 200);
        EXPECT_EQ(red(16, 32), 0);
        EXPECT_EQ(red(48, 32), 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
