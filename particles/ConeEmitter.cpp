/*
 * Launches batches of particles from an animated mesh instance into one segment of a particle
 * buffer. init stores the targets, looks up the seven timeline tracks and builds the EmitFromCone
 * kernel, and it must run before emit. Each emit moves a ring cursor over the segment and reads
 * the instance's curves and the tracks. It then hands the buffer's positions to OpenCL, runs the
 * kernel, waits for it and hands the positions back to GL.
 */
#include "particles/ConeEmitter.h"

#include "core/CrtRandom.h"
#include "core/timeline/SyncDevice.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"
#include "particles/ParticleSystem.h"
#include "scene/AnimCurve.h"
#include "scene/Mesh.h"

namespace {

cl_float4 float4Of(float x, float y, float z, float w)
{
    return cl_float4{{x, y, z, w}};
}

template <typename T>
void setArg(cl_kernel kernel, cl_uint index, const T& value)
{
    // The size comes from T, so each value must already have the exact type of its kernel
    // parameter, hence the explicit cl_int values in emit; the status is not checked.
    clSetKernelArg(kernel, index, sizeof(T), &value);
}

// A channel of a curve set at t; a set without that channel reads 0.
float channelAt(const Mesh& mesh, int instance, int channel, float t)
{
    // An instance outside the mesh, or a channel past the set's end, reads 0, so a set without
    // rotation curves emits unrotated.
    if (instance < 0 || static_cast<size_t>(instance) >= mesh.instances.size())
        return 0.0f;
    const AnimCurveSet& set = mesh.instances[static_cast<size_t>(instance)];
    if (static_cast<size_t>(channel) >= set.size())
        return 0.0f;
    return set[static_cast<size_t>(channel)].evaluate(t);
}

}  // namespace

void ConeEmitter::init(const std::string& emitterName, ParticleSystem* particleSystem, Mesh* carrier,
                       int instanceIndex, int buffer, int segment, int particlesPerEmit, SyncDevice* device)
{
    // Built only while still empty, so the first emitter builds the program and kernel and later
    // ones reuse them.
    if (!emitFromConeProgram) {
        oclContext.buildProgram(emitFromConeProgram, "kernels/emitFromCone.cl");
        createParticleKernel(emitFromConeKernel, emitFromConeProgram, "EmitFromCone");
    }
    name = emitterName;
    system = particleSystem;
    mesh = carrier;
    instance = instanceIndex;
    bufferIndex = buffer;
    segmentIndex = segment;
    perEmit = particlesPerEmit;
    speedTrack = device->getTrack(name + "eA");
    jitterTrack = device->getTrack(name + "eJ");
    spreadTrack = device->getTrack(name + "eS");
    rotXTrack = device->getTrack(name + "eRX");
    rotYTrack = device->getTrack(name + "eRY");
    rotZTrack = device->getTrack(name + "eRZ");
    srTrack = device->getTrack(name + "eSR");
    cursor = 0;
    batchEnd = perEmit;
}

void ConeEmitter::emit(float seconds, float row)
{
    ParticleBuffer& buffer = system->buffers[static_cast<size_t>(bufferIndex)];
    const ParticleSegment segment = buffer.segments[static_cast<size_t>(segmentIndex)];
    const int size = segment.end - segment.start;
    // An empty segment has no ring to go round.
    if (size <= 0)
        return;
    // cursor and batchEnd move together, keeping batchEnd = cursor + perEmit, and the loop also
    // copes with perEmit larger than the segment. Example: size 1000 and perEmit 300 give batches
    // at 0, 300, 600 and 900 (ending at 1200), then cursor 1200 wraps to 200.
    while (cursor >= size) {
        cursor -= size;
        batchEnd -= size;
    }
    const size_t offset = static_cast<size_t>(segment.start + cursor);
    const int count = batchEnd - cursor;
    // end is absolute and lies past segment.end when a batch straddles the ring's end; the kernel
    // also gets segment.end and size.
    const cl_int end = segment.start + batchEnd;
    cursor += perEmit;
    batchEnd += perEmit;

    position = Vec4{channelAt(*mesh, instance, kTX, seconds), channelAt(*mesh, instance, kTY, seconds),
                    channelAt(*mesh, instance, kTZ, seconds), 0.0f};
    const float rx = channelAt(*mesh, instance, kRX, seconds);
    const float ry = channelAt(*mesh, instance, kRY, seconds);
    const float rz = channelAt(*mesh, instance, kRZ, seconds);
    const double atRow = row;
    if (mesh->axisMode == 0) {
        // The track offsets are added to the curve angles with x and y exchanged: ry feeds the
        // first angle and rx the second.
        eulerDegrees = Vec3{ry + rotXTrack->valueAt(atRow), rx + rotYTrack->valueAt(atRow), rz + rotZTrack->valueAt(atRow)};
        rotation = Mat3::fromEulerDegrees(eulerDegrees.x, eulerDegrees.y, eulerDegrees.z);
    } else {
        // This mode ignores the rotation tracks and leaves eulerDegrees as it was. Rotation rows
        // 0, 1 and 2 take e's columns 0, 2 and 1, exchanging y and z, and three entries are then
        // negated.
        const Mat3 e = Mat3::fromEulerDegrees(-rz, -rx, -ry);
        for (int c = 0; c < 3; ++c) {
            rotation.at(0, c) = e.at(c, 0);
            rotation.at(1, c) = e.at(c, 2);
            rotation.at(2, c) = e.at(c, 1);
        }
        rotation.at(1, 2) = -rotation.at(1, 2);
        rotation.at(2, 0) = -rotation.at(2, 0);
        rotation.at(2, 2) = -rotation.at(2, 2);
    }

    acquireSharedPositions(buffer.positions);

    jitter = jitterTrack->valueAt(atRow) / 10.0f;
    // r lies between 0 and 2 × jitter; a jitter of 0 makes the divisor infinite and r 0. Example:
    // eJ 5 gives jitter 0.5 and r in [0, 1].
    const float r = 0.0f + static_cast<float>(crtRand()) / (static_cast<float>(kCrtRandMax) / (2.0f * jitter));
    speed = speedTrack->valueAt(atRow) / 10.0f + r;
    spread = spreadTrack->valueAt(atRow);

    cl_kernel kernel = emitFromConeKernel.get();
    setArg(kernel, 0, buffer.positions);
    setArg(kernel, 1, buffer.velocities.get());
    setArg(kernel, 2, buffer.data.get());
    setArg(kernel, 3, float4Of(position.x, position.y, position.z, 0.0f));
    setArg(kernel, 4, float4Of(rotation.at(0, 0), rotation.at(0, 1), rotation.at(0, 2), 0.0f));
    setArg(kernel, 5, float4Of(rotation.at(1, 0), rotation.at(1, 1), rotation.at(1, 2), 0.0f));
    setArg(kernel, 6, float4Of(rotation.at(2, 0), rotation.at(2, 1), rotation.at(2, 2), 0.0f));
    setArg(kernel, 7, speed);
    setArg(kernel, 8, spread);
    setArg(kernel, 9, end);
    setArg(kernel, 10, cl_int{segment.end});
    setArg(kernel, 11, cl_int{size});
    setArg(kernel, 12, buffer.seeds.get());
    setArg(kernel, 13, srTrack->valueAt(atRow));
    const size_t global = globalSizeFor(count);
    const size_t local = static_cast<size_t>(oclContext.workGroupSize);
    oclContext.err = clEnqueueNDRangeKernel(oclContext.queue.get(), kernel, 1, &offset, &global, &local, 0, nullptr,
                                            nullptr);
    // Waiting here completes the kernel's writes before the release hands the positions back to
    // GL.
    clFinish(oclContext.queue.get());

    releaseSharedPositions(buffer.positions);
}
