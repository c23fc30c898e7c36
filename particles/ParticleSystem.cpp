/*
 * Runs the particle kernels on the buffers of one system. init loads the shader and texture and,
 * for the first system only, builds the update program and its kernels, which every later system
 * then uses. Each step picks a buffer by index, sets the kernel arguments in the order the kernel
 * declares them and enqueues a 1-D run over the buffer. Steps that touch positions hand the shared
 * GL buffer to OpenCL around the run. clearForces, applyForces, applyCurl and updatePositions
 * finish the queue before they return, while runAffector only flushes it.
 */
#include "particles/ParticleSystem.h"

#include "particles/CurlNoise.h"
#include "particles/GlClSharing.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

// Affector runs cover this many particles from the first segment's start: part four's groups.
constexpr int kAffectorRange = 163840;

cl_float4 float4Of(const Vec4& v)
{
    // The double braces fill the inner array of the OpenCL vector type, in x, y, z, w order.
    return cl_float4{{v.x, v.y, v.z, v.w}};
}

template <typename T>
void setArg(cl_kernel kernel, cl_uint index, const T& value)
{
    // The argument size is sizeof(T), so the caller must pass exactly the type the kernel
    // parameter expects: cl_mem, float, cl_int or cl_float4.
    clSetKernelArg(kernel, index, sizeof(T), &value);
}

// Enqueues a 1-D run of `count` work items rounded up to whole groups, from `offset`.
void enqueueRun(cl_kernel kernel, int count, size_t offset)
{
    const size_t global = globalSizeFor(count);
    const size_t local = static_cast<size_t>(oclContext.workGroupSize);
    // A zero offset passes null, which OpenCL reads as no offset; only runAffector gives a
    // non-zero one. The enqueue status is stored in the shared err.
    oclContext.err = clEnqueueNDRangeKernel(oclContext.queue.get(), kernel, 1, offset ? &offset : nullptr, &global,
                                            &local, 0, nullptr, nullptr);
}

// A kernel that was never made (ApplyForces outside the first system) is not run.
bool usable(cl_kernel kernel)
{
    if (kernel)
        return true;
    // Recording CL_INVALID_KERNEL in the shared status lets a later reader of err see that the run
    // was skipped.
    oclContext.err = CL_INVALID_KERNEL;
    return false;
}

}  // namespace

void ParticleSystem::init(const std::string& shaderName, const std::string& textureName, const std::string& kernelFile)
{
    shader = Shader(shaderName, "same", "same");
    textures.emplace_back();
    textures[0].load(textureName, 0, false, false);

    if (!updateProgram) {
        // The name "null" selects the default source. Only the first system's choice of file is
        // built, because later systems find updateProgram already set.
        const std::string path = kernelFile == "null" ? "kernels/updateParticles.cl" : "kernels/" + kernelFile;
        oclContext.buildProgram(updateProgram, path);
        createParticleKernel(updatePositionsKernel, updateProgram, "UpdatePositions");
        createParticleKernel(clearForcesKernel, updateProgram, "ClearForces");
        createParticleKernel(applyForcesKernel, updateProgram, "ApplyForces");
        createParticleKernel(spawnParticlesKernel, updateProgram, "SpawnParticles");
    }
}

void ParticleSystem::addBuffer(const std::string& name, int count)
{
    buffers.emplace_back();
    // create runs on the new element in place, and its index is the size of buffers minus one.
    buffers.back().create(count, name);
}

void ParticleSystem::clearForces(int bufferIndex)
{
    ParticleBuffer& buffer = buffers[static_cast<size_t>(bufferIndex)];
    cl_kernel kernel = clearForcesKernel.get();
    if (!usable(kernel))
        return;
    setArg(kernel, 0, buffer.forces.get());
    enqueueRun(kernel, buffer.count, 0);
    // The call returns only after the forces have been cleared.
    clFinish(oclContext.queue.get());
}

void ParticleSystem::applyForces(int bufferIndex, const Vec4& value)
{
    ParticleBuffer& buffer = buffers[static_cast<size_t>(bufferIndex)];
    cl_kernel kernel = applyForcesKernel.get();
    if (!usable(kernel))
        return;
    setArg(kernel, 0, buffer.forces.get());
    setArg(kernel, 1, buffer.velocities.get());
    setArg(kernel, 2, float4Of(value));
    // The drag value is read on every call, so a change to particleDrag applies from the next run.
    setArg(kernel, 3, particleDrag);
    enqueueRun(kernel, buffer.count, 0);
    clFinish(oclContext.queue.get());
}

void ParticleSystem::applyCurl(int bufferIndex, const CurlNoise& noise, float scale, float x, float y, float z)
{
    ParticleBuffer& buffer = buffers[static_cast<size_t>(bufferIndex)];
    cl_kernel kernel = applyCurlKernel.get();
    if (!usable(kernel))
        return;
    // ApplyCurl takes positions as an argument, so GL must finish and hand the buffer over before
    // the kernel is enqueued.
    acquireSharedPositions(buffer.positions);
    setArg(kernel, 0, buffer.positions);
    setArg(kernel, 1, buffer.forces.get());
    setArg(kernel, 2, noise.image.get());
    // The scale is folded into the offset vector, e.g. a scale of 2 with (1, 0, 0.5) gives (2, 0,
    // 1, 0).
    setArg(kernel, 3, cl_float4{{scale * x, scale * y, scale * z, 0.0f}});
    enqueueRun(kernel, buffer.count, 0);
    clFinish(oclContext.queue.get());
    releaseSharedPositions(buffer.positions);
}

void ParticleSystem::updatePositions(int bufferIndex, float timeStep, const Vec4& value)
{
    ParticleBuffer& buffer = buffers[static_cast<size_t>(bufferIndex)];
    cl_kernel kernel = updatePositionsKernel.get();
    if (!usable(kernel))
        return;
    // UpdatePositions writes positions in place, so both the acquire and the release are waited
    // before GL draws again.
    acquireSharedPositions(buffer.positions);
    setArg(kernel, 0, buffer.positions);
    setArg(kernel, 1, buffer.velocities.get());
    setArg(kernel, 2, buffer.data.get());
    setArg(kernel, 3, buffer.forces.get());
    setArg(kernel, 4, buffer.auxOne.get());
    setArg(kernel, 5, buffer.auxTwo.get());
    setArg(kernel, 6, buffer.auxThree.get());
    setArg(kernel, 7, timeStep);
    setArg(kernel, 8, float4Of(value));
    enqueueRun(kernel, buffer.count, 0);
    clFinish(oclContext.queue.get());
    releaseSharedPositions(buffer.positions);
}

void ParticleSystem::runAffector(const ClRef<cl_kernel>& kernel, int bufferIndex, float value, const Vec4& a,
                                 const Vec4& b)
{
    ParticleBuffer& buffer = buffers[static_cast<size_t>(bufferIndex)];
    if (!usable(kernel.get()))
        return;
    // The range is part four's 163840 particles; on a smaller segment it is cut to the segment, so
    // the kernel's single wrap never reaches past the buffer. Without a segment there is nothing to do.
    if (buffer.segments.empty() || buffer.segments.front().end <= buffer.segments.front().start)
        return;
    // Worked through: a segment [0, 200000) gives a size of 200000 and a range of 163840, so
    // arguments 7 to 9 are 163840, 200000 and 200000. A segment [0, 100000) gives a range of
    // 100000.
    const ParticleSegment segment = buffer.segments.front();
    const int size = segment.end - segment.start;
    const int range = std::min(kAffectorRange, size);

    // Unlike the other steps, the acquire takes no event and is not waited on; the in-order queue
    // runs it before the kernel and runs the release after the kernel.
    finishGlForOpenCL();
    enqueueAcquireGlBuffer(oclContext.queue.get(), buffer.positions, nullptr);
    setArg(kernel.get(), 0, buffer.positions);
    setArg(kernel.get(), 1, buffer.velocities.get());
    setArg(kernel.get(), 2, buffer.data.get());
    setArg(kernel.get(), 3, buffer.forces.get());
    setArg(kernel.get(), 4, value);
    setArg(kernel.get(), 5, float4Of(a));
    setArg(kernel.get(), 6, float4Of(b));
    setArg(kernel.get(), 7, cl_int{segment.start + range});
    setArg(kernel.get(), 8, cl_int{segment.end});
    setArg(kernel.get(), 9, cl_int{size});
    // The offset makes the first work item's global id equal to the segment's first particle.
    // Rounding the count up to whole groups can add up to one group beyond the range.
    enqueueRun(kernel.get(), range, static_cast<size_t>(segment.start));
    enqueueReleaseGlBuffer(oclContext.queue.get(), buffer.positions, nullptr);
    // The flush submits the commands without waiting for them; later commands on the same queue
    // still run after them.
    clFlush(oclContext.queue.get());
}
