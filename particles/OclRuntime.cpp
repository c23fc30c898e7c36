/*
 * Fills the entry-point table that OpenCL setup calls through with the runtime's functions.
 */
#include "particles/OclRuntime.h"

OclRuntime realOclRuntime()
{
    return OclRuntime{clGetPlatformIDs, clGetPlatformInfo, clGetDeviceIDs, clGetDeviceInfo, clCreateContext};
}

OclRuntime oclRuntime = realOclRuntime();
