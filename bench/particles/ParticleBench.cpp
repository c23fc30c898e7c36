// Particle step benchmark: part four's step (curl-noise refresh, then per group clear forces, life
// limiter, curl, integrate, colour from life) over 8 groups of 163840 particles, resting and all
// moving, and part two's step (5 cone emissions of 20, forces and integration) over 5 buffers of
// 65536, on the OpenCL runtime and GL of this machine. Prints step times, particles per second and
// the share of the step spent handing the position buffers between GL and OpenCL, for the sharing
// way the context chose and for the others this GL can do; with PARTICLES_BENCH_DETAIL set, the
// kernels of a group one by one and the cost of a run around its kernel. Run under X (xvfb-run).

#include "core/CrtRandom.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"
#include "particles/Affectors.h"
#include "particles/ConeEmitter.h"
#include "particles/CurlNoise.h"
#include "particles/GlClSharing.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"
#include "particles/ParticleSystem.h"
#include "scene/Mesh.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// CPU time (all threads) of the last medianMs, per call: on a shared machine the wall times
// depend on the load, this much less.
double lastCpuMsPerCall = 0.0;

// Median of `runs` timings of f, after two warm-up calls.
template <typename F>
double medianMs(int runs, F f)
{
    f();
    f();
    std::vector<double> times;
    const double cpuStart = processCpuMs();
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(millisecondsSince(start));
    }
    lastCpuMsPerCall = (processCpuMs() - cpuStart) / runs;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The hand-over a shared run does (finish GL, acquire and wait, release and wait), without a kernel.
void sharedHandOver(cl_mem positions)
{
    acquireSharedPositions(positions);
    clFinish(oclContext.queue.get());
    releaseSharedPositions(positions);
}

// The hand-over of an affector run.
void affectorHandOver(cl_mem positions)
{
    glFinish();
    enqueueAcquireGlBuffer(oclContext.queue.get(), positions, nullptr);
    enqueueReleaseGlBuffer(oclContext.queue.get(), positions, nullptr);
    clFlush(oclContext.queue.get());
}

struct PartFour {
    static constexpr int kGroups = 8;
    static constexpr int kCount = 163840;
    ParticleSystem system;
    CurlNoise& noise;
    ClRef<cl_kernel> limiter;
    ClRef<cl_kernel> colourFromLife;

    // Groups resting on their spawn points as part four makes them, or, with `moving`, every
    // particle alive and carried by the noise: the busiest state of a group.
    void setUp(bool moving)
    {
        createAffectorKernel("SetLifeRandomizedLimiter", limiter);
        createAffectorKernel("SetColorFromLife", colourFromLife);
        std::vector<Vec4> positions(kCount), velocities(kCount, Vec4{0, 0, 0, 0}),
            data(kCount, moving ? Vec4{7, 1, 0, 8} : Vec4{120, 0, 0, 0});
        for (int g = 0; g < kGroups; ++g) {
            system.addBuffer("Group" + std::to_string(g + 1), kCount);
            for (Vec4& p : positions)
                p = Vec4{float(crtRand()) / 32767.0f * 6.0f - 3.0f, float(crtRand()) / 32767.0f * 1.0f, 0.0f, 0.0f};
            system.buffers.back().addSegment(kCount, positions.data(), velocities.data(), data.data());
            system.runAffector(colourFromLife, g, 0.0f, Vec4{120, 0, 0, 0}, Vec4{0, 0, 0, 0});
        }
    }

    void step()
    {
        const float dt = 1.0f / 60.0f;
        noise.update(dt);
        for (int g = 0; g < kGroups; ++g) {
            system.clearForces(g);
            system.runAffector(limiter, g, dt, Vec4{6, 0.003921568f, 0, 2}, Vec4{999, 0, 0, 0});
            system.applyCurl(g, noise, 0.05f, 1.0f, 1.0f, 0.3f);
            system.updatePositions(g, 1.0f / 60.0f, Vec4{999, 0, 0, 0});
            system.runAffector(colourFromLife, g, dt, Vec4{5, 0, 0, 0}, Vec4{0, 0, 0, 0});
        }
        clFinish(oclContext.queue.get());
    }

    void handOversOfAStep()
    {
        for (const ParticleBuffer& buffer : system.buffers) {
            affectorHandOver(buffer.positions);
            sharedHandOver(buffer.positions);
            sharedHandOver(buffer.positions);
            affectorHandOver(buffer.positions);
        }
        clFinish(oclContext.queue.get());
    }
};

struct PartTwo {
    static constexpr int kBuffers = 5;
    static constexpr int kCount = 65536;
    ParticleSystem system;
    Mesh rocket;
    SyncDevice device{"sync/sync"};
    ConeEmitter emitters[kBuffers];

    void setUp()
    {
        rocket.name = "benchRocket";
        AnimCurveSet curves;
        for (int c = 0; c < 9; ++c) {
            AnimCurve curve;
            curve.channel = c;
            curve.keys.push_back(AnimKey{0.0f, c >= 6 ? 1.0f : 0.0f, 0.0f, 0.0f});
            curves.push_back(curve);
        }
        rocket.instances.push_back(curves);
        createParticleKernel(system.applyForcesKernel, updateProgram, "ApplyForces");
        // Every particle alive and moving from the start, as after the rings have filled once.
        std::vector<Vec4> positions(kCount), velocities(kCount), data(kCount, Vec4{1000, 1, 0, 1000});
        for (int i = 0; i < kCount; ++i) {
            positions[static_cast<size_t>(i)] = Vec4{float(i % 256) * 0.1f, float(i / 256) * 0.1f, 0.0f, 1.0f};
            velocities[static_cast<size_t>(i)] = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
        }
        const char* tracks[][2] = {{"eA", "50"}, {"eJ", "2"}, {"eS", "0.3"}, {"eSR", "0.3"}};
        for (int k = 0; k < kBuffers; ++k) {
            system.addBuffer("Missile" + std::to_string(k + 1), kCount);
            system.buffers.back().addSegment(kCount, positions.data(), velocities.data(), data.data());
            const std::string prefix = "Missile" + std::to_string(k + 1) + "_";
            for (const auto& track : tracks) {
                SyncTrack* t = device.getTrack(prefix + track[0]);
                t->keys = {SyncKey{0, std::stof(track[1]), 0}};
                t->keyCount = 1;
            }
            emitters[k].init(prefix, &system, &rocket, 0, k, 0, 20, &device);
        }
    }

    void step()
    {
        for (ConeEmitter& emitter : emitters)
            emitter.emit(0.0f, 0.0f);
        for (int k = 0; k < kBuffers; ++k)
            system.applyForces(k, Vec4{0.0f, -0.01f, 0.0f, 0.0f});
        for (int k = 0; k < kBuffers; ++k)
            system.updatePositions(k, 0.00625f, Vec4{999, 999, 999, 999});
    }

    void handOversOfAStep()
    {
        for (const ParticleBuffer& buffer : system.buffers) {
            sharedHandOver(buffer.positions);  // the emission
            sharedHandOver(buffer.positions);  // the integration
        }
    }
};

// The cost of a run's frame around its kernel: runs of the three shapes over one group of 256
// particles, and the two waits on their own.
void printRunFloors(PartFour& four)
{
    four.system.addBuffer("Floor", 256);
    four.system.buffers.back().addSegment(256, nullptr, nullptr, nullptr);
    const int floor = static_cast<int>(four.system.buffers.size()) - 1;
    const double plainMs = medianMs(31, [&] { four.system.clearForces(floor); });
    const double sharedMs = medianMs(31, [&] { four.system.updatePositions(floor, 0.01f, Vec4{999, 0, 0, 0}); });
    const double affectorMs = medianMs(31, [&] {
        four.system.runAffector(four.colourFromLife, floor, 0.0f, Vec4{5, 0, 0, 0}, Vec4{0, 0, 0, 0});
        clFinish(oclContext.queue.get());
    });
    const double clFinishMs = medianMs(31, [&] { clFinish(oclContext.queue.get()); });
    const double glFinishMs = medianMs(31, [&] { glFinish(); });
    std::printf("  runs over 256 particles: plain %.3f ms, shared %.3f ms, affector %.3f ms; an idle clFinish %.3f "
                "ms, an idle glFinish %.3f ms\n",
                plainMs, sharedMs, affectorMs, clFinishMs, glFinishMs);
}

void runPartFour(CurlNoise& noise, bool moving)
{
    PartFour four{ParticleSystem{}, noise, {}, {}};
    four.setUp(moving);
    const double stepMs = medianMs(15, [&] { four.step(); });
    const double stepCpuMs = lastCpuMsPerCall;
    if (std::getenv("PARTICLES_BENCH_DETAIL")) {
        const float dt = 1.0f / 60.0f;
        { const double wallMs = medianMs(15, [&] { four.noise.update(dt); }); std::printf("  noise %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
        { const double wallMs = medianMs(15, [&] { four.system.clearForces(0); }); std::printf("  clear %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
        { const double wallMs = medianMs(15, [&] { four.system.runAffector(four.limiter, 0, dt, Vec4{6, 0.0039f, 0, 2}, Vec4{999, 0, 0, 0}); clFinish(oclContext.queue.get()); }); std::printf("  limiter %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
        { const double wallMs = medianMs(15, [&] { four.system.applyCurl(0, four.noise, 0.05f, 1, 1, 0.3f); }); std::printf("  curl %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
        { const double wallMs = medianMs(15, [&] { four.system.updatePositions(0, dt, Vec4{999, 0, 0, 0}); }); std::printf("  update %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
        { const double wallMs = medianMs(15, [&] { four.system.runAffector(four.colourFromLife, 0, dt, Vec4{5, 0, 0, 0}, Vec4{0, 0, 0, 0}); clFinish(oclContext.queue.get()); }); std::printf("  colour %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
        if (!moving)
            printRunFloors(four);
    }
    const double handMs = medianMs(15, [&] { four.handOversOfAStep(); });
    const double particles = double(PartFour::kGroups) * PartFour::kCount;
    std::printf("part four step, 8 x 163840 particles %s, 41 kernel runs: %.2f ms (budget 16.7 ms at 60 steps/s); "
                "CPU time %.1f ms\n",
                moving ? "all moving" : "resting on their spawn points", stepMs, stepCpuMs);
    std::printf("  %.1f million particle steps per second; hand-overs %.2f ms = %.1f %% of the step\n",
                particles / stepMs / 1000.0, handMs, 100.0 * handMs / stepMs);
}

void runWay(const char* label, CurlNoise& noise)
{
    std::printf("\n== GL/CL sharing: %s\n", label);
    runPartFour(noise, false);
    runPartFour(noise, true);
    {
        PartTwo two;
        two.setUp();
        const double stepMs = medianMs(40, [&] { two.step(); });
        const double stepCpuMs = lastCpuMsPerCall;
        if (std::getenv("PARTICLES_BENCH_DETAIL")) {
            { const double wallMs = medianMs(40, [&] { two.emitters[0].emit(0.0f, 0.0f); }); std::printf("  emission %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
            { const double wallMs = medianMs(40, [&] { two.system.applyForces(0, Vec4{0.0f, -0.01f, 0.0f, 0.0f}); }); std::printf("  forces %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
            { const double wallMs = medianMs(40, [&] { two.system.updatePositions(0, 0.00625f, Vec4{999, 999, 999, 999}); }); std::printf("  trail update %.3f ms, CPU %.2f ms\n", wallMs, lastCpuMsPerCall); }
        }
        const double handMs = medianMs(40, [&] { two.handOversOfAStep(); });
        const double particles = double(PartTwo::kBuffers) * PartTwo::kCount;
        std::printf("part two step, 5 x 65536 particles, 5 emissions + 10 runs: %.2f ms (%.0f %% of real time at "
                    "160 steps/s); CPU time %.1f ms\n",
                    stepMs, stepMs * 160.0 / 10.0, stepCpuMs);
        std::printf("  %.1f million particle steps per second; hand-overs %.2f ms = %.1f %% of the step\n",
                    particles / stepMs / 1000.0, handMs, 100.0 * handMs / stepMs);
    }
}

}  // namespace

int main()
{
    if (chdir(TARVEX_RUN_DIR) != 0) {
        std::fprintf(stderr, "particles_bench: cannot enter %s\n", TARVEX_RUN_DIR);
        return 1;
    }
    if (!initWindowLibrary() || !openWindow(640, 360, false) || initGlEntryPoints() != 0) {
        std::fprintf(stderr, "particles_bench: no GL window (run under X, e.g. xvfb-run)\n");
        return 1;
    }
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    oclContext.init();

    // The shared update program, as part two's set-up builds it for every system.
    oclContext.buildProgram(updateProgram, "kernels/updateParticlesTrails.cl");
    createParticleKernel(updatePositionsKernel, updateProgram, "UpdatePositions");
    createParticleKernel(clearForcesKernel, updateProgram, "ClearForces");

    const GlClSharing chosen = glClSharing();
    std::printf("\nOpenCL device: entry %d of the chosen platform; work-group size %d; %ld processors online\n",
                oclContext.deviceIndex, oclContext.workGroupSize, sysconf(_SC_NPROCESSORS_ONLN));
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1)
        std::printf("load average over the last minute: %.1f (other work slows the wall times)\n", load[0]);
    // The chosen way first, then the others this GL stack can do.
    const bool storage =
        describeGlClDevice(oclContext.devices[static_cast<size_t>(oclContext.deviceIndex)]).persistentStorage;
    std::vector<GlClSharing> ways = {chosen};
    for (GlClSharing other : {GlClSharing::MappedBetweenRuns, GlClSharing::CopyThrough})
        if (other != chosen && (storage || other == GlClSharing::CopyThrough))
            ways.push_back(other);
    // One noise for every run: only the first curl-noise object of a process gets the noise kernel.
    CurlNoise noise;
    noise.init();
    noise.update(0.02f);
    for (GlClSharing way : ways) {
        setGlClSharing(way);
        runWay(glClSharingName(way), noise);
    }
    return 0;
}
