#pragma once
// What the demo benchmarks share: the show's real start-up and shared set-up in the generated run
// folder at 1280 x 720, and the timing of whole frames (each ending with a swap and glFinish, so
// the time is the frame's own).

#include "core/Window.h"
#include "demo/Demo.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace bench {

// Enters the run folder and brings the engine and the shared resources up; false when the folder
// cannot be entered (the reason is printed under the benchmark's name).
inline bool startShow(const char* benchName)
{
    if (chdir(TARVEX_RUN_DIR) != 0) {
        std::fprintf(stderr, "%s: cannot enter %s\n", benchName, TARVEX_RUN_DIR);
        return false;
    }
    setenv("ALSOFT_DRIVERS", "null", 0);  // no sound card needed; the clock is not used here
    demo.engine.width = 1280;
    demo.engine.height = 720;
    demo.engine.fullscreen = false;
    demo.engine.vsync = false;
    demo.initEngine();
    demo.initSharedResources();
    return true;
}

// Milliseconds per frame of `frames` calls of draw, each followed by a swap and a finish.
template <typename F>
double msPerFrame(int frames, F draw)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        draw();
        swapBuffers();
        glFinish();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// The floor frame: what every frame of the show does however little it draws (the tone-mapping
// parameters uploaded, the screen cleared, the tone-mapping pass); msPerFrame adds the swap.
inline void drawFloorFrame()
{
    demo.toneMappingParams.upload();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(0, 0, demo.engine.width, demo.engine.height);
    demo.toneMaping.apply(demo.mainHdrFbo);
}

// The middle value of the rounds.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
