/*
 * Makes a named affector kernel from the shared affectors program, building that program only when
 * it does not exist yet.
 */
#include "particles/Affectors.h"

#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"

void createAffectorKernel(const std::string& kernelName, ClRef<cl_kernel>& kernel)
{
    if (!affectorsProgram)
        oclContext.buildProgram(affectorsProgram, "kernels/affectors.cl");
    // reset releases any kernel this holder had before.
    kernel.reset(clCreateKernel(affectorsProgram.get(), kernelName.c_str(), &oclContext.err));
    OCL_ASSERT_DETAIL(oclContext.err == CL_SUCCESS,
                      kernelFailureDetail(kernelName.c_str(), affectorsProgram.get(), oclContext.err));
}
