#pragma once
// The one OpenCL context of the run (`oclContext`): platform and device choice, the context that
// shares buffers with the current OpenGL context, the in-order queue, kernel-source builds and the
// status assertion. Made once at engine start-up (`init`), on the main thread; its queue and
// context are released at exit, after which OpenCL's reference counting keeps the context alive
// for the programs, kernels and buffers other objects still hold.

#include "particles/ClRef.h"
#include "particles/OpenCLHeaders.h"

#include <string>
#include <vector>

class OpenCLContext {
public:
    ClRef<cl_context> context;           // the GL-sharing context
    std::vector<cl_device_id> devices;   // devices of the chosen platform (GPUs when it has any)
    int deviceIndex = 0;                 // entry of `devices` that owns the context, queue and builds
    ClRef<cl_command_queue> queue;       // in order, no profiling
    std::vector<cl_platform_id> platforms;  // every platform the runtime reports
    cl_int err = 0;                      // status of the last recorded call
    int workGroupSize = 0;               // 256 after init: local size of every 1-D run

    // Chooses platform and device, makes the context and queue; every failure ends the process.
    void init();
    // Compiles "kernels/<file>" into `program` (replacing what it held) for the device in use and
    // writes the side files path+"h" (4-byte hash) and path+"b" (device binary). Fatal on failure.
    void buildProgram(ClRef<cl_program>& program, const std::string& path);
};

extern OpenCLContext oclContext;

// Reports a failed check on standard output in three lines, then the detail on a fourth when there
// is one, and ends the process at once with status 3, skipping exit-time destruction.
[[noreturn]] void oclAssertFailure(const char* expression, const char* file, int line, const std::string& detail = "");

// The kernel source file a program was last built from by buildProgram; empty for any other.
std::string programSourcePath(cl_program program);

// Checks an OpenCL status or stream condition; see oclAssertFailure.
#define OCL_ASSERT(condition)                                         \
    do {                                                              \
        if (!(condition))                                             \
            oclAssertFailure(#condition, __FILE_NAME__, __LINE__);    \
    } while (0)

// OCL_ASSERT with a fourth line of detail (a std::string), made only when the check fails.
#define OCL_ASSERT_DETAIL(condition, detail)                                  \
    do {                                                                      \
        if (!(condition))                                                     \
            oclAssertFailure(#condition, __FILE_NAME__, __LINE__, (detail));  \
    } while (0)

// The detail for a kernel that cannot be made from a built program: its name and source file.
std::string kernelFailureDetail(const char* kernelName, cl_program program, cl_int status);
