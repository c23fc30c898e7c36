#pragma once
// What show_bench sees of a frame's inside without any help from the program: the OpenCL kernel
// runs (counted by kernel name; with profiling on, timed by OpenCL event profiling) and the GL
// passes (the time between switches of program or draw framebuffer, bounded by glFinish, or
// measured with GL timestamp queries). It wraps clEnqueueNDRangeKernel (this executable's own
// definition, forwarding to the runtime's) and GLEW's glUseProgram and glBindFramebuffer
// pointers, so the program's code carries no instrumentation at all. Main thread only.

#include <map>
#include <string>

namespace probe {

// How passes are timed.
enum class PassTiming {
    off,      // kernel runs are counted, nothing is timed
    finish,   // CPU time between glFinish calls at every switch (llvmpipe: its queries time nothing useful)
    queries,  // GL_TIMESTAMP queries at every switch, read after the frame
};

// Sums over a stretch of frames.
struct Totals {
    std::map<std::string, double> passMs;     // by "program > framebuffer", or a phase of the frame
    std::map<std::string, long> kernelRuns;   // by kernel function name
    std::map<std::string, double> kernelMs;   // OpenCL event start to end, by kernel function name
};

// Puts the GL wraps in place (after GLEW is up) and, unless timing is off, replaces the OpenCL
// queue by one with profiling on (before anything is enqueued).
void install(PassTiming timing);
// Names programs and framebuffers in the pass labels; unknown ones show their GL number.
void nameProgram(unsigned program, const std::string& name);
void nameFramebuffer(unsigned fbo, const std::string& name);
// Starts and stops recording into the totals; switches, runs and events outside are not counted.
void record(bool on);
// Closes the current pass and opens one named `phase` (e.g. the swap) until the next switch.
void phase(const char* name);
// Ends a frame: closes its last pass and collects its queries and OpenCL events (the frame has been
// finished by then).
void endFrame();
// The totals since the last reset, and the reset.
const Totals& totals();
void reset();
// The timing in use.
PassTiming timing();

}  // namespace probe
