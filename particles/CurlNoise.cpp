/*
 * Owns a 256×256 RGBA8 OpenCL image that update fills with SimplexNoise output for a given time.
 * init makes the image and, only while the programs are still unbuilt, builds ApplyCurl and
 * SimplexNoise; update needs init to have run.
 */
#include "particles/CurlNoise.h"

#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"

void CurlNoise::init()
{
    const cl_image_format format{CL_RGBA, CL_UNORM_INT8};
    cl_image_desc description{};
    description.image_type = CL_MEM_OBJECT_IMAGE2D;
    description.image_width = 256;
    description.image_height = 256;
    image.reset(clCreateImage(oclContext.context.get(), CL_MEM_READ_WRITE, &format, &description, nullptr,
                              &oclContext.err));
    OCL_ASSERT(oclContext.err == CL_SUCCESS);
    size = 256;

    if (!applyCurlProgram) {
        oclContext.buildProgram(applyCurlProgram, "kernels/applyCurl.cl");
        createParticleKernel(applyCurlKernel, applyCurlProgram, "ApplyCurl");
        oclContext.buildProgram(noiseProgram, "kernels/simplexNoise.cl");
        createParticleKernel(noiseKernel, noiseProgram, "SimplexNoise");
    }
}

void CurlNoise::update(float time)
{
    // Without a built kernel, update only records CL_INVALID_KERNEL in the context's error.
    if (!noiseKernel) {
        oclContext.err = CL_INVALID_KERNEL;
        return;
    }
    cl_mem target = image.get();
    clSetKernelArg(noiseKernel.get(), 0, sizeof target, &target);
    clSetKernelArg(noiseKernel.get(), 1, sizeof time, &time);
    const size_t offset[2] = {0, 0};
    const size_t global[2] = {static_cast<size_t>(size), static_cast<size_t>(size)};
    // 8×8 groups divide 256 evenly, giving 32×32 groups.
    const size_t local[2] = {8, 8};
    oclContext.err = clEnqueueNDRangeKernel(oclContext.queue.get(), noiseKernel.get(), 2, offset, global, local, 0,
                                            nullptr, nullptr);
    // Blocks until the image is fully written, so it can be read on return.
    clFinish(oclContext.queue.get());
}
