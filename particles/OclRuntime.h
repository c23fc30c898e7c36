#pragma once
// The OpenCL calls through which OpenCLContext::init finds the platforms and devices and makes its
// context. The program always uses the runtime's own entry points; a test puts a fake platform
// list here (vendors the machine does not have, a device that refuses a context) and restores the
// real table afterwards.

#include "particles/OpenCLHeaders.h"

using OclContextNotify = void(CL_CALLBACK*)(const char*, const void*, size_t, void*);

struct OclRuntime {
    cl_int (*getPlatformIds)(cl_uint, cl_platform_id*, cl_uint*);
    cl_int (*getPlatformInfo)(cl_platform_id, cl_platform_info, size_t, void*, size_t*);
    cl_int (*getDeviceIds)(cl_platform_id, cl_device_type, cl_uint, cl_device_id*, cl_uint*);
    cl_int (*getDeviceInfo)(cl_device_id, cl_device_info, size_t, void*, size_t*);
    cl_context (*createContext)(const cl_context_properties*, cl_uint, const cl_device_id*,
                                OclContextNotify, void*, cl_int*);
};

// The runtime's own entry points.
OclRuntime realOclRuntime();

// The table OpenCLContext::init calls through; starts as realOclRuntime().
extern OclRuntime oclRuntime;
