// Show benchmark: the show's real start-up and every part's set-up in the generated run folder at
// 1280 x 720, then each part played over its busiest span of the show's timeline with real frames:
// each frame is the main loop's own (Demo::drawFrame: time, delta and accumulated time from the
// clock, the row, the "Exposure" upload, the renderer the "Part" track names), then the swap and
// glFinish so the time is the frame's own. The clock is the bench's own, no audio and no waiting: the position is the
// span's start plus the wall time since the span began, so every frame advances the show by the
// time the previous one took and a slow frame leaves the next one its backlog of steps, as in the
// show. Where a part's state builds up over time (trails, words, strands) a pre-roll plays the
// frames before the span on a fixed clock of one step a frame and is not measured.
//
// Prints per part: frames, frames per second, mean, median and worst frame time, frames over
// 100 ms, the floor frame (clear, tone map, swap) measured just before the part, the CPU time of
// all threads per frame (less sensitive to the machine's load than the wall times), and for parts two
// and four the simulated time (steps taken x step, counted from the kernel runs) against the show
// time that passed, and the time dropped. Run under X from anywhere:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/demo/show_bench [PART ...]   (PART: 1 to 6 or one to six)
// SHOW_BENCH_PASSES=1 adds each pass's share of the frame and the OpenCL kernels' device times
// (event profiling): passes are bounded by glFinish at every program or framebuffer switch;
// SHOW_BENCH_PASSES=queries uses GL timestamp queries instead, for a driver whose queries time the
// work (llvmpipe's put a pass's work elsewhere: they disagree with the glFinish-bounded times of the
// same passes by a factor of two or three). A pass is named by the program and draw framebuffer in
// use, so a clear after a framebuffer switch counts under the program still current. The finishes
// cost time, so that run's frame times are not the figures.
// SHOW_BENCH_WHOLE=1 plays each part whole instead, from its first to its last row of the "Part"
// track, with a line per second of show: the survey from which the spans below were chosen.

#include "BenchShow.h"
#include "PassProbe.h"
#include "core/Audio.h"
#include "core/MusicClock.h"
#include "core/timeline/SyncDevice.h"
#include "demo/Overlay.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A stretch of one part's timeline, music seconds. Frames from preRoll (on a clock that advances
// preRollStep a frame) lay down the state the span starts from.
struct Span {
    int part;
    double from;
    double to;
    double preRoll;
    double preRollStep;
    const char* what;
};

constexpr double kThirtieth = 1.0 / 30.0;
constexpr double kSixtieth = 1.0 / 60.0;

// Chosen from a whole-part survey (SHOW_BENCH_WHOLE=1) and the generated tracks. Pre-rolls take
// one fixed step a frame, so every step is taken whatever the machine and the state the span starts
// from is the show's.
// Parts without steps warm up for half a second (the driver compiles its shader variants on first use).
constexpr Span kSpans[] = {
    {1, 16.5, 22.5, 16.0, kThirtieth, "all four plates up, before the fade-out"},
    // Trails from 41 s; a particle lives 2 to 4 s, so four seconds lay down whole trails.
    {2, 62.0, 68.0, 58.0, 0.00625, "five full trails, cameras 7 and 8"},
    {3, 84.0, 90.0, 83.5, kThirtieth, "muzzle flashes on every second beat"},
    // One word at a time: a word shows for 4.5 s and steps for its last 1.9 s while the next one
    // comes in; the span holds the last two hand-overs. The pre-roll from the first step of the
    // part also covers the earlier content, where every word stepped and drew to the end.
    {4, 119.5, 125.5, 100.5, kSixtieth, "the last words: two drawn while one is stepped and blown off"},
    {5, 132.0, 138.0, 131.5, kThirtieth, "the picture, fully shown"},
    {6, 157.0, 165.0, 154.0, kSixtieth, "the two slowest shots of the survey (cameras 2 and 3)"},
};

const char* const kPartNames[7] = {"", "one", "two", "three", "four", "five", "six"};

// Fixed steps of the parts that keep up with the show, and the kernel run that marks one step.
struct StepCounter {
    float step;
    const char* kernel;
    int runsPerStep;
};

StepCounter stepCounter(int part)
{
    if (part == 2)
        return {0.00625f, "EmitFromCone", 5};
    if (part == 4)
        return {1.0f / 60.0f, "SimplexNoise", 1};
    return {0.0f, nullptr, 0};
}

// One frame of the main loop at music position `position` (both readings), then the swap and a
// finish; returns the renderer that drew it.
int showFrame(double position)
{
    const PartChoice choice = demo.drawFrame(position, position);
    probe::phase("swap");
    swapBuffers();
    updateAudio();
    glFinish();
    probe::endFrame();
    return choice.renderer;
}

// Puts the clock at `position` with nothing accumulated, as if the previous frame had been there.
void jumpTo(double position)
{
    demo.engine.time = static_cast<float>(position);
    demo.engine.previousTime = demo.engine.time;
    demo.engine.accumulatedTime = 0.0f;
}

// Median milliseconds of the floor frame: clear, tone map, swap.
double floorFrameMs()
{
    bench::msPerFrame(3, bench::drawFloorFrame);
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round)
        rounds.push_back(bench::msPerFrame(10, bench::drawFloorFrame));
    return bench::median(rounds);
}

// First and last row at which the "Part" track picks `part` (by whole rows), or -1, -1.
std::pair<int, int> partRows(int part)
{
    std::pair<int, int> rows{-1, -1};
    for (int row = 0; row < 100000; ++row) {
        const PartChoice choice = choosePart(demo.partTrack->valueAt(row));
        if (choice.renderer == part) {
            if (rows.first < 0)
                rows.first = row;
            rows.second = row;
        }
        if (choice.endShow)
            break;
    }
    return rows;
}

// CPU time of all the process's threads (the driver's and the OpenCL runtime's included), ms: on a
// shared machine the wall times follow the load, this much less.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

std::string loadAverage()
{
    char text[128] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = 0;
        std::fclose(f);
    }
    text[std::strcspn(text, "\n")] = 0;
    return text;
}

// One measured frame.
struct FrameRecord {
    double position;  // the clock's reading the frame drew
    double ms;        // from the end of the previous frame (or the start) to the end of this one
    double cpuMs;     // CPU time of all the process's threads over the same stretch
    int part;         // the renderer that drew it
    long steps;       // steps taken by the frame (from its kernel runs)
    float time;       // the engine's time and accumulated time after the frame
    float accumulated;
};

// What a stretch of frames gave.
struct Measured {
    std::vector<double> frameMs;
    double cpuMs = 0;       // CPU time of all threads
    int otherParts = 0;     // frames the "Part" track gave to another part
    double showSeconds = 0; // show time that passed (the sum of the deltas)
    float backlogChange = 0;
    long steps = 0;
};

// Sums frames [first, last) of a run; `time` and `accumulated` are the engine's before frame `first`.
Measured summarise(const std::vector<FrameRecord>& frames, size_t first, size_t last, int part, float time,
                   float accumulated)
{
    Measured m;
    for (size_t i = first; i < last; ++i) {
        m.frameMs.push_back(frames[i].ms);
        m.cpuMs += frames[i].cpuMs;
        m.otherParts += frames[i].part != part;
        m.steps += frames[i].steps;
    }
    if (last > first) {
        m.showSeconds = static_cast<double>(frames[last - 1].time) - static_cast<double>(time);
        m.backlogChange = frames[last - 1].accumulated - accumulated;
    }
    return m;
}

void printFrames(const char* name, const char* span, const Measured& m, double floorMs)
{
    std::vector<double> sorted = m.frameMs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    int over100 = 0;
    for (double ms : sorted) {
        sum += ms;
        over100 += ms > 100.0;
    }
    const double mean = sorted.empty() ? 0.0 : sum / static_cast<double>(sorted.size());
    std::printf("  %-5s %-13s %6zu %7.1f %8.1f %8.1f %8.1f %5d %8.2f %8.1f", name, span, sorted.size(),
                sum > 0.0 ? 1000.0 * static_cast<double>(sorted.size()) / sum : 0.0, mean,
                sorted.empty() ? 0.0 : sorted[sorted.size() / 2], sorted.empty() ? 0.0 : sorted.back(), over100,
                floorMs, sorted.empty() ? 0.0 : m.cpuMs / static_cast<double>(sorted.size()));
    if (m.otherParts)
        std::printf("  (%d frames of other parts)", m.otherParts);
    std::printf("\n");
}

void printHeader()
{
    std::printf("  %-5s %-13s %6s %7s %8s %8s %8s %5s %8s %8s\n", "part", "span (s)", "frames", "fps", "mean ms",
                "median", "worst", ">100", "floor ms", "cpu ms");
}

void printSteps(int part, const Measured& m)
{
    const StepCounter counter = stepCounter(part);
    if (!counter.kernel)
        return;
    const double simulated = static_cast<double>(m.steps) * counter.step;
    const double dropped = m.showSeconds - simulated - m.backlogChange;
    std::printf("        simulated %.3f s of %.3f s show time (%.1f%%): %ld steps of %.2f ms; dropped %.3f s\n",
                simulated, m.showSeconds, m.showSeconds > 0 ? 100.0 * simulated / m.showSeconds : 0.0, m.steps,
                counter.step * 1000.0, dropped > 0.0005 ? dropped : 0.0);
}

void printPasses(const Measured& m)
{
    if (probe::timing() == probe::PassTiming::off)
        return;
    const probe::Totals& t = probe::totals();
    const double frames = static_cast<double>(m.frameMs.size());
    double all = 0.0;
    for (const auto& [key, ms] : t.passMs)
        all += ms;
    std::vector<std::pair<double, std::string>> passes;
    for (const auto& [key, ms] : t.passMs)
        passes.emplace_back(ms, key);
    std::sort(passes.rbegin(), passes.rend());
    std::printf("        passes (%s), ms per frame and share:\n",
                probe::timing() == probe::PassTiming::finish ? "glFinish-bounded CPU time" : "GL timestamp queries");
    for (const auto& [ms, key] : passes)
        std::printf("          %8.2f %5.1f%%  %s\n", ms / frames, all > 0 ? 100.0 * ms / all : 0.0, key.c_str());
    if (!t.kernelMs.empty()) {
        std::printf("        OpenCL kernels (event profiling), runs and device ms per frame:\n");
        for (const auto& [name, ms] : t.kernelMs) {
            const auto runs = t.kernelRuns.find(name);
            std::printf("          %8.1f %8.2f  %s\n",
                        runs != t.kernelRuns.end() ? static_cast<double>(runs->second) / frames : 0.0, ms / frames,
                        name.c_str());
        }
    }
}

// Plays frames from `from` to `to` on the bench's clock (the wall time since the first frame).
std::vector<FrameRecord> play(int part, double from, double to)
{
    std::vector<FrameRecord> frames;
    const StepCounter counter = stepCounter(part);
    probe::reset();
    probe::record(true);
    long runsBefore = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    double lastCpu = processCpuMs();
    for (double position = from; position < to;) {
        FrameRecord frame{position, 0.0, 0.0, showFrame(position), 0, 0.0f, 0.0f};
        const Clock::time_point now = Clock::now();
        const double cpu = processCpuMs();
        frame.ms = std::chrono::duration<double, std::milli>(now - last).count();
        frame.cpuMs = cpu - lastCpu;
        lastCpu = cpu;
        frame.time = demo.engine.time;
        frame.accumulated = demo.engine.accumulatedTime;
        if (counter.kernel) {
            const auto runs = probe::totals().kernelRuns.find(counter.kernel);
            const long total = runs != probe::totals().kernelRuns.end() ? runs->second : 0;
            frame.steps = (total - runsBefore) / counter.runsPerStep;
            runsBefore = total;
        }
        frames.push_back(frame);
        last = now;
        position = from + std::chrono::duration<double>(now - start).count();
    }
    probe::record(false);
    return frames;
}

// Frames on a fixed clock, not measured, each taking exactly one step (parts two, four and six): it
// starts with nothing accumulated and advances a thousandth more than a step, whatever float
// rounding does to the delta. They draw through a one-pixel scissor (which nothing in the parts touches), so they cost
// little more than their steps and change nothing the span then draws.
void preRoll(const Span& span)
{
    jumpTo(span.preRoll);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    const double advance = span.preRollStep * 1.001;
    for (double position = span.preRoll + advance; position < span.from; position += advance) {
        demo.engine.accumulatedTime = 0.0f;
        showFrame(position);
    }
    glDisable(GL_SCISSOR_TEST);
    demo.engine.accumulatedTime = 0.0f;
}

void playSpan(const Span& span)
{
    const double floorMs = floorFrameMs();
    if (span.preRoll < span.from)
        preRoll(span);
    else
        jumpTo(span.from);
    const float time = demo.engine.time;
    const float accumulated = demo.engine.accumulatedTime;
    const std::vector<FrameRecord> frames = play(span.part, span.from, span.to);
    const Measured m = summarise(frames, 0, frames.size(), span.part, time, accumulated);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f-%.1f", span.from, span.to);
    printFrames(kPartNames[span.part], text, m, floorMs);
    std::printf("        %s\n", span.what);
    printSteps(span.part, m);
    printPasses(m);
    std::fflush(stdout);
}

// The whole part, a line per second of show.
void playWhole(int part)
{
    const std::pair<int, int> rows = partRows(part);
    if (rows.first < 0) {
        std::printf("  part %d: not on the \"Part\" track\n", part);
        return;
    }
    const double from = static_cast<double>(rows.first) / kRowsPerSecond;
    const double to = static_cast<double>(rows.second + 1) / kRowsPerSecond;
    const double floorMs = floorFrameMs();
    std::printf("part %s, rows %d-%d (%.2f-%.2f s), floor frame %.2f ms\n", kPartNames[part], rows.first,
                rows.second, from, to, floorMs);
    printHeader();
    jumpTo(from);
    float time = demo.engine.time;
    float accumulated = demo.engine.accumulatedTime;
    const std::vector<FrameRecord> frames = play(part, from, to);
    size_t first = 0;
    while (first < frames.size()) {
        const double second = from + std::floor(frames[first].position - from);
        size_t last = first;
        while (last < frames.size() && frames[last].position < second + 1.0)
            ++last;
        const Measured m = summarise(frames, first, last, part, time, accumulated);
        char text[32];
        std::snprintf(text, sizeof text, "%.1f-%.1f", second, second + 1.0);
        printFrames(kPartNames[part], text, m, floorMs);
        if (m.steps > 0)
            printSteps(part, m);
        time = frames[last - 1].time;
        accumulated = frames[last - 1].accumulated;
        first = last;
    }
}

void nameGlObjects()
{
    Demo& d = demo;
    for (const Shader* s : {&d.particleGenShader, &d.textureOnly, &d.celShading, &d.celShadingLightmap, &d.edgesScreen,
                            &d.edgesScreenOne, &d.edgesScreenThree, &d.diffuse, &d.zPass, &d.creditsShader,
                            &d.greetShading, &d.edgesScreenTwo, &d.spriteThree, &d.spriteTwo, &d.missileSystem.shader,
                            &d.greetParticles.shader, &d.strandOne.shader, &d.strandTwo.shader, &overlayShader})
        probe::nameProgram(s->program, s->name);
    for (const PostProcess* p : {&d.toneMaping, &d.passThrough, &d.glowBlur, &d.glowCombine})
        probe::nameProgram(p->program, p->name + " pass");
    for (const FrameBuffer* f : {&d.particleGenFbo, &d.glowLeftFbo, &d.glowRightFbo, &d.glowCombinedFbo, &d.zPassFbo,
                                 &d.mainHdrFbo, &d.particlesFbo, &d.ssaaZPassFbo, &d.ssaaMainHdrFbo})
        probe::nameFramebuffer(f->fbo, f->name);
    probe::nameFramebuffer(0, "screen");
}

probe::PassTiming passTimingFromEnvironment()
{
    const char* value = std::getenv("SHOW_BENCH_PASSES");
    if (!value || !*value || std::strcmp(value, "0") == 0)
        return probe::PassTiming::off;
    return std::strcmp(value, "queries") == 0 ? probe::PassTiming::queries : probe::PassTiming::finish;
}

// The part an argument names, as a number or a word ("2" or "two"); 0 when it names none.
int partNamed(const char* argument)
{
    for (int part = 1; part <= 6; ++part)
        if (std::strcmp(argument, kPartNames[part]) == 0 || std::to_string(part) == argument)
            return part;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> parts;
    for (int i = 1; i < argc; ++i) {
        const int part = partNamed(argv[i]);
        if (part == 0) {
            std::fprintf(stderr, "usage: show_bench [PART ...]   (parts 1 to 6 or one to six; all when none)\n");
            return 2;
        }
        parts.push_back(part);
    }
    if (parts.empty())
        parts = {1, 2, 3, 4, 5, 6};
    const bool whole = std::getenv("SHOW_BENCH_WHOLE") && std::strcmp(std::getenv("SHOW_BENCH_WHOLE"), "0") != 0;

    const std::string loadBefore = loadAverage();
    if (!bench::startShow("show_bench"))
        return 1;
    const probe::PassTiming timing = passTimingFromEnvironment();
    probe::install(timing);
    demo.initPartOne();
    demo.initPartTwo();
    demo.initPartThree();
    demo.initPartFour();
    demo.initPartFive();
    demo.initPartSix();
    nameGlObjects();

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("show_bench at %dx%d on %s; load average before set-up %s\n", demo.engine.width,
                demo.engine.height, renderer ? renderer : "?", loadBefore.c_str());
    if (timing != probe::PassTiming::off)
        std::printf("passes timed: frame times of this run include a finish at every pass switch\n");
    if (whole) {
        for (int part : parts)
            playWhole(part);
    } else {
        printHeader();
        for (int part : parts)
            for (const Span& span : kSpans)
                if (span.part == part)
                    playSpan(span);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    terminateWindowLibrary();
    return 0;
}
