// Part five benchmark: the show's real start-up (window, GL, OpenCL, timeline, audio) and shared
// set-up in the generated run folder, then the main loop's own frame in part five (the clock, the
// exposure upload, the picture into the HDR target, tone map, mask; then the swap) for a fixed
// number of frames at 1280 x 720, beside a floor frame (clear, tone map, swap) measured in the same
// run and in alternating rounds, so both see the same machine load. Every frame ends with glFinish
// so the time is the frame's own. Prints frames per second and milliseconds per frame of both, the
// median of the rounds. Run under X (xvfb-run) from anywhere:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/demo/part_five_bench [frames per round]

#include "BenchShow.h"

namespace {

// A moment in the middle of part five of the generated timeline (row 2880), where the picture is
// fully shown.
constexpr double kPartFiveSeconds = 135.0;
constexpr int kRounds = 5;

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (!bench::startShow("part_five_bench"))
        return 1;
    demo.initPartFive();

    // The main loop's own frame at that moment; the "Part" track must pick part five there.
    auto partFive = [] { demo.drawFrame(kPartFiveSeconds, kPartFiveSeconds); };
    if (demo.drawFrame(kPartFiveSeconds, kPartFiveSeconds).renderer != 5) {
        std::fprintf(stderr, "part_five_bench: the \"Part\" track does not pick part five at %.1f s\n",
                     kPartFiveSeconds);
        return 1;
    }
    auto floor = bench::drawFloorFrame;

    // Warm-up: first-use compilation in the driver.
    bench::msPerFrame(10, partFive);
    bench::msPerFrame(10, floor);
    std::vector<double> partTimes, floorTimes;
    for (int round = 0; round < kRounds; ++round) {
        floorTimes.push_back(bench::msPerFrame(frames, floor));
        partTimes.push_back(bench::msPerFrame(frames, partFive));
    }
    const double part = bench::median(partTimes);
    const double base = bench::median(floorTimes);

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("part five at %dx%d on %s, %d frames x %d rounds (median round)\n", demo.engine.width,
                demo.engine.height, renderer ? renderer : "?", frames, kRounds);
    std::printf("  floor frame (clear, tone map, swap): %7.3f ms  %7.1f fps\n", base, 1000.0 / base);
    std::printf("  part five frame:                     %7.3f ms  %7.1f fps\n", part, 1000.0 / part);
    std::printf("  part five over the floor:            %7.3f ms  (x%.2f)\n", part - base, part / base);
    terminateWindowLibrary();
    return 0;
}
