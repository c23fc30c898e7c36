// Every kernel source in kernels/ builds on the machine's OpenCL, and each file defines the kernels
// the particle code creates from it, with the argument counts the code sets.

#include "ClTestSupport.h"
#include "particles/OpenCLContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

struct KernelSpec {
    const char* name;
    cl_uint arguments;
};

// Each source file name maps to the kernels built from it, with their argument counts. Both
// particle update files must define the same four kernels with the same counts.
const std::map<std::string, std::vector<KernelSpec>> kExpected = {
    {"seedStreams.cl", {{"SeedStreams", 2}}},
    {"updateParticles.cl", {{"UpdatePositions", 9}, {"ClearForces", 1}, {"ApplyForces", 4}, {"SpawnParticles", 6}}},
    {"updateParticlesTrails.cl",
     {{"UpdatePositions", 9}, {"ClearForces", 1}, {"ApplyForces", 4}, {"SpawnParticles", 6}}},
    {"applyCurl.cl", {{"ApplyCurl", 4}}},
    {"simplexNoise.cl", {{"SimplexNoise", 2}}},
    {"emitFromCone.cl", {{"EmitFromCone", 14}}},
    {"affectors.cl",
     {{"LinearForce", 10}, {"SetLifeRandomizedLimiter", 10}, {"SetColorFromLife", 10}, {"SetSizeColorTrails", 10}}},
};

}  // namespace

TEST(KernelSourcesTest, EveryFileBuildsAndDefinesItsKernels)
{
    enterKernelScratch("EveryFileBuildsAndDefinesItsKernels");
    ensureOclContext();
    size_t files = 0;
    // The relative path is resolved against the working directory current at this point.
    for (const auto& entry : std::filesystem::directory_iterator("kernels")) {
        // Builds leave .clh and .clb side files beside the sources, so only .cl files are counted
        // and checked.
        if (entry.path().extension() != ".cl")
            continue;
        ++files;
        const std::string file = entry.path().filename().string();
        SCOPED_TRACE(file);
        ClRef<cl_program> program;
        oclContext.buildProgram(program, "kernels/" + file);
        auto expected = kExpected.find(file);
        // An unlisted file ends the whole test here, because ASSERT returns from the test body.
        ASSERT_NE(expected, kExpected.end()) << "a kernel source nobody builds";
        for (const KernelSpec& wanted : expected->second) {
            cl_int status = CL_SUCCESS;
            ClRef<cl_kernel> kernel(clCreateKernel(program.get(), wanted.name, &status));
            // A name the program does not define gives a non-success status and ends the test
            // before its argument count is read.
            ASSERT_EQ(status, CL_SUCCESS) << wanted.name;
            cl_uint arguments = 0;
            clGetKernelInfo(kernel.get(), CL_KERNEL_NUM_ARGS, sizeof arguments, &arguments, nullptr);
            EXPECT_EQ(arguments, wanted.arguments) << wanted.name;
        }
    }
    // Each file found is in the map and names in a folder are unique, so an equal count means
    // every listed file is present.
    EXPECT_EQ(files, kExpected.size());
}
