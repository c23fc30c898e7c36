/*
 * Builds and fills the storage of one particle group. create builds the shared SeedStreams program
 * on first use. It then allocates a GL vertex buffer with its OpenCL view, six zeroed OpenCL
 * streams and a seed buffer, and runs SeedStreams once. addSegment and uploadAll write positions
 * into the vertex buffer through GL, and velocities and data into the streams with blocking OpenCL
 * writes, all at the same float4 byte offsets. Every method ends with clFinish, so no work is left
 * queued when it returns.
 */
#include "particles/ParticleBuffer.h"

#include "core/Log.h"
#include "particles/GlClSharing.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"

#include <GL/glew.h>

namespace {

// Particles per stream that uploadAll writes: 163840 × 16 = 2621440 bytes, starting at the first
// segment's start.
constexpr int kUploadAllCount = 163840;
// One particle entry of four 4-byte floats; every offset and size here is a particle index times
// this.
constexpr size_t kFloat4Bytes = 16;

// Writes through GL, so the shared buffer need not be acquired by OpenCL; no array buffer is left
// bound afterwards.
void writeVertexBuffer(unsigned int vbo, size_t offset, size_t bytes, const void* source)
{
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), source);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

void ParticleBuffer::create(int particleCount, const std::string& bufferName)
{
    // Every buffer shares this program, so only the first create builds it and its SeedStreams
    // kernel.
    if (!seedStreamsProgram) {
        oclContext.buildProgram(seedStreamsProgram, "kernels/seedStreams.cl");
        createParticleKernel(seedStreamsKernel, seedStreamsProgram, "SeedStreams");
    }
    name = bufferName;
    count = particleCount;

    // For example, 1024 particles give 16384 bytes per stream, and this one zero vector serves as
    // the source for the vertex buffer and all six streams.
    const size_t bytes = static_cast<size_t>(count) * kFloat4Bytes;
    std::vector<unsigned char> zeros(bytes, 0);

    // The vertex buffer starts zeroed too: the parts draw all `count` points from the first frame,
    // and zero brightness keeps particles that were never emitted out of sight.
    positions = createSharedGlBuffer(oclContext.context.get(), oclContext.queue.get(), bytes, zeros.data(), &vbo, &oclContext.err);
    OCL_ASSERT(oclContext.err == CL_SUCCESS);

    // CL_MEM_COPY_HOST_PTR copies the zeros in at creation, so each stream starts zeroed without a
    // separate write.
    for (ClRef<cl_mem>* stream : {&velocities, &data, &auxOne, &auxTwo, &auxThree, &forces}) {
        stream->reset(clCreateBuffer(oclContext.context.get(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes,
                                     zeros.data(), &oclContext.err));
        OCL_ASSERT(oclContext.err == CL_SUCCESS);
    }
    // Left unfilled here and handed to SeedStreams together with the particle count; 4 bytes per
    // particle.
    seeds.reset(clCreateBuffer(oclContext.context.get(), CL_MEM_READ_WRITE, static_cast<size_t>(count) * sizeof(cl_uint),
                               nullptr, &oclContext.err));
    OCL_ASSERT(oclContext.err == CL_SUCCESS);

    cl_mem seedBuffer = seeds.get();
    cl_int seedCount = count;
    clSetKernelArg(seedStreamsKernel.get(), 0, sizeof seedBuffer, &seedBuffer);
    clSetKernelArg(seedStreamsKernel.get(), 1, sizeof seedCount, &seedCount);
    // Rounded up to whole work groups, e.g. 1000 particles with groups of 256 give 1024 work
    // items; a count that is already a multiple stays as it is.
    const size_t global = globalSizeFor(count);
    const size_t local = static_cast<size_t>(oclContext.workGroupSize);
    oclContext.err = clEnqueueNDRangeKernel(oclContext.queue.get(), seedStreamsKernel.get(), 1, nullptr, &global, &local, 0,
                                            nullptr, nullptr);
    OCL_ASSERT(oclContext.err == CL_SUCCESS);
    // Returns only after seeding has run, so the seed states are in place before any later kernel
    // uses them.
    clFinish(oclContext.queue.get());

    infoLog << "Particle buffer " << name << " created successfully" << std::endl;
}

void ParticleBuffer::addSegment(int segmentCount, const Vec4* newPositions, const Vec4* newVelocities,
                                const Vec4* newData)
{
    // Segments follow each other with no gap: after [0, 4096), a new segment of 2048 particles
    // becomes [4096, 6144).
    const int start = segments.empty() ? 0 : segments.back().end;
    segments.push_back(ParticleSegment{start, start + segmentCount});

    const size_t offset = static_cast<size_t>(start) * kFloat4Bytes;
    const size_t bytes = static_cast<size_t>(segmentCount) * kFloat4Bytes;
    // A null source leaves that stream's range as it was, which is zero right after create.
    if (newPositions)
        writeVertexBuffer(vbo, offset, bytes, newPositions);
    if (newVelocities)
        oclContext.err = clEnqueueWriteBuffer(oclContext.queue.get(), velocities.get(), CL_TRUE, offset, bytes,
                                              newVelocities, 0, nullptr, nullptr);
    OCL_ASSERT(oclContext.err == CL_SUCCESS);
    if (newData)
        oclContext.err = clEnqueueWriteBuffer(oclContext.queue.get(), data.get(), CL_TRUE, offset, bytes, newData, 0,
                                              nullptr, nullptr);
    clFinish(oclContext.queue.get());
}

void ParticleBuffer::uploadAll(const Vec4* newPositions, const Vec4* newVelocities, const Vec4* newData)
{
    // addSegment starts the first segment at 0, so when segments exist this offset is 0 as well.
    const size_t offset = static_cast<size_t>(segments.empty() ? 0 : segments.front().start) * kFloat4Bytes;
    const size_t bytes = static_cast<size_t>(kUploadAllCount) * kFloat4Bytes;
    writeVertexBuffer(vbo, offset, bytes, newPositions);
    oclContext.err = clEnqueueWriteBuffer(oclContext.queue.get(), velocities.get(), CL_TRUE, offset, bytes, newVelocities,
                                          0, nullptr, nullptr);
    OCL_ASSERT(oclContext.err == CL_SUCCESS);
    oclContext.err = clEnqueueWriteBuffer(oclContext.queue.get(), data.get(), CL_TRUE, offset, bytes, newData, 0,
                                          nullptr, nullptr);
    OCL_ASSERT(oclContext.err == CL_SUCCESS);
    clFinish(oclContext.queue.get());
}
