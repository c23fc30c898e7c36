/*
 * Keeps the probe's state in file-scope globals shared by the GL wraps, the kernel-run wrap and
 * the probe functions. Each change of program or draw framebuffer seen by the wraps, and each
 * kernel run, goes through switchTo, which closes the open pass and opens a new one under a label.
 * In finish mode the closed pass gets the glFinish-bounded wall time. In queries mode a timestamp
 * query is left instead, and endFrame reads it back. endFrame also waits for the frame's OpenCL
 * events and adds their profiled device times.
 */
#include "PassProbe.h"

#include "particles/OpenCLContext.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Time spent from the first kernel run of a frame to the next GL switch: the particle steps with
// their GL finishes and buffer hand-overs.
constexpr const char* kStepsKey = "particle steps (OpenCL runs, hand-over)";
// The label every frame opens with after endFrame, and the one open before the first switch.
constexpr const char* kLoopKey = "main loop (clock, row, exposure)";

probe::PassTiming passTiming = probe::PassTiming::off;
// While false, switches only restart the pass clock and kernel runs are neither counted nor kept.
bool recording = false;
probe::Totals sums;

std::unordered_map<unsigned, std::string> programNames;
std::unordered_map<unsigned, std::string> framebufferNames;
// Caches clGetKernelInfo per kernel handle, so each kernel's name is queried once.
std::unordered_map<cl_kernel, std::string> kernelNames;

// These hold the values last passed through the wraps, so repeated binds of the same object open
// no new pass.
GLuint currentProgram = 0;
GLuint currentFramebuffer = 0;
std::string currentKey = kLoopKey;
Clock::time_point keyStart = Clock::now();

// Queries mode: the timestamps of this frame, each with the pass it opens.
std::vector<std::pair<std::string, GLuint>> stamps;
// Query objects are recycled across frames; glGenQueries runs only when this pool is empty.
std::vector<GLuint> freeQueries;
// OpenCL events of this frame's runs, with their kernel names.
std::vector<std::pair<std::string, cl_event>> events;

// Saved by install; the wraps forward every call through these after noting it.
PFNGLUSEPROGRAMPROC realUseProgram = nullptr;
PFNGLBINDFRAMEBUFFERPROC realBindFramebuffer = nullptr;

// An unnamed object shows its number, e.g. program 12 as "program 12".
std::string label(const std::unordered_map<unsigned, std::string>& names, unsigned id, const char* kind)
{
    const auto found = names.find(id);
    return found != names.end() ? found->second : kind + std::to_string(id);
}

std::string passKey()
{
    return label(programNames, currentProgram, "program ") + " > " +
           label(framebufferNames, currentFramebuffer, "framebuffer ");
}

void stamp(const std::string& key)
{
    GLuint query = 0;
    if (freeQueries.empty()) {
        glGenQueries(1, &query);
    } else {
        query = freeQueries.back();
        freeQueries.pop_back();
    }
    glQueryCounter(query, GL_TIMESTAMP);
    stamps.emplace_back(key, query);
}

// Closes the current pass and opens `key`.
void switchTo(const std::string& key)
{
    // Successive kernel runs, or two objects given one name, keep the same pass open.
    if (key == currentKey)
        return;
    if (recording && passTiming == probe::PassTiming::finish) {
        // Waits for the closing pass's GPU work, so the wall time since keyStart covers it.
        glFinish();
        const Clock::time_point now = Clock::now();
        sums.passMs[currentKey] += std::chrono::duration<double, std::milli>(now - keyStart).count();
        keyStart = now;
    } else if (recording && passTiming == probe::PassTiming::queries) {
        // The closed pass ends where this stamp, which opens `key`, is taken; endFrame does the
        // subtraction.
        stamp(key);
    } else {
        // Outside recording the clock still restarts, so time before record(true) is never charged
        // to a pass.
        keyStart = Clock::now();
    }
    currentKey = key;
}

void GLAPIENTRY useProgram(GLuint program)
{
    if (program != currentProgram) {
        currentProgram = program;
        switchTo(passKey());
    }
    realUseProgram(program);
}

void GLAPIENTRY bindFramebuffer(GLenum target, GLuint framebuffer)
{
    // Binds to GL_READ_FRAMEBUFFER alone pass through without changing the label.
    if ((target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) && framebuffer != currentFramebuffer) {
        currentFramebuffer = framebuffer;
        switchTo(passKey());
    }
    realBindFramebuffer(target, framebuffer);
}

const std::string& kernelName(cl_kernel kernel)
{
    auto found = kernelNames.find(kernel);
    if (found == kernelNames.end()) {
        char name[256] = {};
        clGetKernelInfo(kernel, CL_KERNEL_FUNCTION_NAME, sizeof name - 1, name, nullptr);
        found = kernelNames.emplace(kernel, name).first;
    }
    return found->second;
}

using EnqueueNDRange = cl_int(CL_API_CALL*)(cl_command_queue, cl_kernel, cl_uint, const size_t*, const size_t*,
                                            const size_t*, cl_uint, const cl_event*, cl_event*);

}  // namespace

// The program's kernel runs come here first (this executable's definition wins over the runtime
// library's); the runtime's own entry point does the work.
extern "C" CL_API_ENTRY cl_int CL_API_CALL clEnqueueNDRangeKernel(cl_command_queue queue, cl_kernel kernel,
                                                                  cl_uint dimensions, const size_t* offset,
                                                                  const size_t* global, const size_t* local,
                                                                  cl_uint waitCount, const cl_event* waitList,
                                                                  cl_event* event)
{
    // RTLD_NEXT finds the next definition after this executable's, i.e. the runtime's; the static
    // lookup happens once.
    static const auto real = reinterpret_cast<EnqueueNDRange>(dlsym(RTLD_NEXT, "clEnqueueNDRangeKernel"));
    if (!recording)
        return real(queue, kernel, dimensions, offset, global, local, waitCount, waitList, event);
    const std::string& name = kernelName(kernel);
    ++sums.kernelRuns[name];
    if (passTiming == probe::PassTiming::off)
        return real(queue, kernel, dimensions, offset, global, local, waitCount, waitList, event);

    switchTo(kStepsKey);
    cl_event own = nullptr;
    // A caller that asks for no event still gets one here (`own`), so every recorded run can be
    // profiled.
    const cl_int status =
        real(queue, kernel, dimensions, offset, global, local, waitCount, waitList, event ? event : &own);
    if (status == CL_SUCCESS) {
        // The caller may release its event, so an extra reference is taken; endFrame's release
        // balances it.
        if (event)
            clRetainEvent(*event);
        events.emplace_back(name, event ? *event : own);
    }
    return status;
}

namespace probe {

void install(PassTiming mode)
{
    passTiming = mode;
    if (mode == PassTiming::off)
        return;
    // Only calls made through GLEW's pointers are caught, so this must run after GLEW is up.
    realUseProgram = __glewUseProgram;
    __glewUseProgram = useProgram;
    realBindFramebuffer = __glewBindFramebuffer;
    __glewBindFramebuffer = bindFramebuffer;

    cl_int err = CL_SUCCESS;
    const cl_device_id device = oclContext.devices[static_cast<size_t>(oclContext.deviceIndex)];
    cl_command_queue profiling = clCreateCommandQueue(oclContext.context.get(), device, CL_QUEUE_PROFILING_ENABLE, &err);
    if (err == CL_SUCCESS)
        oclContext.queue.reset(profiling);
    else
        std::fprintf(stderr, "show_bench: no profiling queue (status %d); kernel times are left out\n", err);
}

void nameProgram(unsigned program, const std::string& name)
{
    programNames[program] = name;
}

void nameFramebuffer(unsigned fbo, const std::string& name)
{
    framebufferNames[fbo] = name;
}

void record(bool on)
{
    recording = on;
    keyStart = Clock::now();
    // Stamps left open from an earlier stretch are dropped and their queries returned to the pool.
    for (const auto& s : stamps)
        freeQueries.push_back(s.second);
    stamps.clear();
    if (on && passTiming == PassTiming::queries)
        stamp(currentKey);
}

void phase(const char* name)
{
    switchTo(name);
}

void endFrame()
{
    if (!recording || passTiming == PassTiming::off)
        return;
    if (passTiming == PassTiming::finish) {
        // Closes the frame's last pass, usually the "swap" phase.
        switchTo(kLoopKey);
    } else {
        // With stamps A, B and this one, A gets B − A and B gets loop − B; GL_QUERY_RESULT blocks
        // until each is ready.
        stamp(kLoopKey);
        // The timestamps of the frame, each pass from its own stamp to the next one; the last
        // stamp opens the next frame.
        for (size_t i = 0; i + 1 < stamps.size(); ++i) {
            GLuint64 from = 0;
            GLuint64 to = 0;
            glGetQueryObjectui64v(stamps[i].second, GL_QUERY_RESULT, &from);
            glGetQueryObjectui64v(stamps[i + 1].second, GL_QUERY_RESULT, &to);
            if (to > from)
                sums.passMs[stamps[i].first] += static_cast<double>(to - from) / 1.0e6;
            freeQueries.push_back(stamps[i].second);
        }
        // Keeps the loop stamp as the opening stamp of the next frame; its query is not recycled.
        stamps.erase(stamps.begin(), stamps.end() - 1);
        currentKey = kLoopKey;
    }
    if (!events.empty()) {
        std::vector<cl_event> list;
        for (const auto& e : events)
            list.push_back(e.second);
        // Profiling times can be read only once the runs are complete.
        clWaitForEvents(static_cast<cl_uint>(list.size()), list.data());
        for (const auto& [name, event] : events) {
            cl_ulong start = 0;
            cl_ulong end = 0;
            clGetEventProfilingInfo(event, CL_PROFILING_COMMAND_START, sizeof start, &start, nullptr);
            clGetEventProfilingInfo(event, CL_PROFILING_COMMAND_END, sizeof end, &end, nullptr);
            if (end > start)
                sums.kernelMs[name] += static_cast<double>(end - start) / 1.0e6;
            clReleaseEvent(event);
        }
        events.clear();
    }
}

const Totals& totals()
{
    return sums;
}

void reset()
{
    // Only the sums are cleared; names, pending stamps and events remain.
    sums = Totals{};
}

PassTiming timing()
{
    return passTiming;
}

}  // namespace probe
