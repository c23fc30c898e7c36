#pragma once
// The OpenCL API as the particle code uses it: the 1.2 interface (global offsets, images and
// markers), with the OpenGL-sharing declarations.

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>
#include <CL/cl_gl.h>
