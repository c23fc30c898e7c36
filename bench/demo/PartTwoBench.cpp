// Part two benchmark: the show's real start-up and shared set-up in the generated run folder, part
// two's set-up, two seconds of trails laid down, then part two's frame at 1280 x 720 in two kinds,
// in alternating rounds: without missile steps (the city, edges, sprites, composite, mask) and with
// the steps of one 30 fps frame (about five steps of fifteen OpenCL runs each). Every frame ends
// with a swap and glFinish. Prints milliseconds per frame of both and per missile step, the median
// of the rounds. Run under X (xvfb-run) from anywhere:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/demo/part_two_bench [frames per round]

#include "BenchShow.h"

namespace {

constexpr float kMusicTime = 52.0f;          // trails on screen, rockets climbing
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr int kRounds = 5;

// Milliseconds per frame of `frames` frames at the music time, each starting with `accumulated`
// seconds of steps to run.
double msPerFrame(int frames, float accumulated)
{
    return bench::msPerFrame(frames, [accumulated] {
        demo.engine.accumulatedTime = accumulated;
        demo.renderPartTwo();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!bench::startShow("part_two_bench"))
        return 1;
    demo.initPartTwo();

    demo.engine.time = kMusicTime;
    demo.engine.row = static_cast<double>(kMusicTime) * 64.0 / 3.0;
    glViewport(0, 0, demo.engine.width, demo.engine.height);
    // Two seconds of trails, then warm-up frames for first-use compilation in the driver.
    msPerFrame(1, 2.0f);
    msPerFrame(3, kFrameSeconds);

    std::vector<double> still, stepping;
    for (int round = 0; round < kRounds; ++round) {
        still.push_back(msPerFrame(frames, 0.0f));
        stepping.push_back(msPerFrame(frames, kFrameSeconds));
    }
    const double a = bench::median(still);
    const double b = bench::median(stepping);
    const double steps = static_cast<double>(kFrameSeconds) / 0.00625;

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("part two at %dx%d on %s, %d frames x %d rounds (median round)\n", demo.engine.width,
                demo.engine.height, renderer ? renderer : "?", frames, kRounds);
    std::printf("  frame without steps:           %8.3f ms  %7.1f fps\n", a, 1000.0 / a);
    std::printf("  frame with 1/30 s of steps:    %8.3f ms  %7.1f fps\n", b, 1000.0 / b);
    std::printf("  one missile step (15 runs):    %8.3f ms\n", (b - a) / steps);
    terminateWindowLibrary();
    return 0;
}
