#include "particles/ParticleKernels.h"

#include "core/FixedSteps.h"
#include "core/StaticOrder.h"
#include "particles/GlClSharing.h"
#include "particles/OpenCLContext.h"

#include <GL/glew.h>

// Built before oclContext and destroyed after it; the runtime keeps the context alive for them.
ClRef<cl_program> updateProgram STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_kernel> updatePositionsKernel STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_kernel> clearForcesKernel STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_kernel> spawnParticlesKernel STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_program> applyCurlProgram STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_kernel> applyCurlKernel STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_kernel> seedStreamsKernel STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_program> seedStreamsProgram STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_kernel> emitFromConeKernel STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_program> emitFromConeProgram STATIC_ORDER(kStaticParticleHandles);
ClRef<cl_program> affectorsProgram STATIC_ORDER(kStaticParticleHandles);

float particleDrag = 0.001f;

void createParticleKernel(ClRef<cl_kernel>& kernel, const ClRef<cl_program>& program, const char* name)
{
    kernel.reset(clCreateKernel(program.get(), name, &oclContext.err));
    OCL_ASSERT_DETAIL(oclContext.err == CL_SUCCESS, kernelFailureDetail(name, program.get(), oclContext.err));
}

size_t globalSizeFor(int count)
{
    const auto groupSize = static_cast<size_t>(oclContext.workGroupSize);
    const auto n = static_cast<size_t>(count < 0 ? 0 : count);
    return (n + groupSize - 1) / groupSize * groupSize;
}

void waitAndReleaseEvent(cl_event event)
{
    if (!event)
        return;
    cl_int status = CL_QUEUED;
    while (status != CL_COMPLETE) {
        // A failed query or a command that ended in error ends the wait as well.
        if (clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status, &status, nullptr) != CL_SUCCESS ||
            status < 0)
            break;
    }
    clReleaseEvent(event);
}

namespace {

double glWaited = 0.0;

}  // namespace

void finishGlForOpenCL()
{
    // The first wait of a frame holds the previous frame's drawing and, with V-Sync on a GPU, its
    // swap: up to a whole refresh that is no cost of the step that happens to wait for it. Later
    // waits are for the steps' own GL work (buffers handed back through copies, idle finishes).
    const double start = steadySeconds();
    glFinish();
    glWaited += steadySeconds() - start;
}

double glWaitSeconds()
{
    return glWaited;
}

void acquireSharedPositions(cl_mem positions)
{
    finishGlForOpenCL();
    cl_event event = nullptr;
    if (enqueueAcquireGlBuffer(oclContext.queue.get(), positions, &event) != CL_SUCCESS)
        event = nullptr;
    clFlush(oclContext.queue.get());
    waitAndReleaseEvent(event);
}

void releaseSharedPositions(cl_mem positions)
{
    cl_event event = nullptr;
    if (enqueueReleaseGlBuffer(oclContext.queue.get(), positions, &event) != CL_SUCCESS)
        event = nullptr;
    clFlush(oclContext.queue.get());
    waitAndReleaseEvent(event);
}
