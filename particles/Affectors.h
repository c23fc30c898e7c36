#pragma once
// Affector kernels: named kernels of "kernels/affectors.cl" (LinearForce,
// SetLifeRandomizedLimiter, SetColorFromLife, SetSizeColorTrails), made once at set-up and run on
// a buffer by ParticleSystem::runAffector. The program is shared by all of them.

#include "particles/ClRef.h"
#include "particles/OpenCLHeaders.h"

#include <string>

// Stores kernel `kernelName` of "kernels/affectors.cl" in `kernel` (building the program on first
// use). A name the file does not define stops the process through the status assertion.
void createAffectorKernel(const std::string& kernelName, ClRef<cl_kernel>& kernel);
