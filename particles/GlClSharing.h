#pragma once
// Sharing of OpenGL vertex buffers with OpenCL: the platform layer behind the particle code.
// One interface, four ways, chosen once by OpenCLContext::init for the device in use:
// - KhrGlSharing: the device lists cl_khr_gl_sharing; the context carries the GLX properties and
//   buffers are shared by clCreateFromGLBuffer and acquired/released by the extension.
// - ZeroCopy: the GL buffer is immutable storage mapped persistently and coherently for its whole
//   life, and the OpenCL buffer works in that memory (CL_MEM_USE_HOST_PTR); acquire and release
//   only order the two queues. Only on a CPU device, which works in host memory: any other device
//   may keep its own copy of such a buffer, even one reporting host-unified memory.
// - MappedBetweenRuns: the same memory under both, but OpenCL's side is kept mapped while GL owns
//   the buffer: acquire unmaps it (OpenCL takes up what GL wrote), release maps it again (OpenCL
//   hands back what its kernels wrote). Correct wherever OpenCL keeps a copy of its own.
// - CopyThrough: a plain GL buffer and a separate OpenCL buffer; acquire copies GL to CL, release
//   copies CL to GL. For a stack without persistently mapped GL buffer storage.
// The caller finishes GL work before an acquire and, for waited runs, the OpenCL queue before a
// release, as the particle runs do. A GL buffer handed out is never deleted (one that cannot be
// mapped in place is replaced by a plain one before it is handed out); the OpenCL views are kept
// here and released only as the process ends.

#include "particles/OpenCLHeaders.h"

#include <cstddef>
#include <vector>

enum class GlClSharing { KhrGlSharing, ZeroCopy, MappedBetweenRuns, CopyThrough };

// What the choice of a way depends on: the device in use and the GL context beside it.
struct GlClDevice {
    bool cpu = false;                // CL_DEVICE_TYPE_CPU among the device's types
    bool hostUnifiedMemory = false;  // CL_DEVICE_HOST_UNIFIED_MEMORY (no reason for zero-copy: see ZeroCopy)
    bool listsGlSharing = false;     // cl_khr_gl_sharing among CL_DEVICE_EXTENSIONS
    bool glContextCurrent = false;   // a GL context is current on this thread
    bool persistentStorage = false;  // the GL context offers persistently mapped buffer storage
};

// The way for a device so described.
GlClSharing glClSharingFor(const GlClDevice& device);

// The description of `device` beside the current GL context.
GlClDevice describeGlClDevice(cl_device_id device);

// The way in use; CopyThrough until chooseGlClSharing or setGlClSharing ran.
GlClSharing glClSharing();

// Text of a way for log lines.
const char* glClSharingName(GlClSharing sharing);

// True when `device` lists cl_khr_gl_sharing and a GL context is current, that is when the context
// for it should carry the GL properties.
bool deviceSharesGl(cl_device_id device);

// Context properties for `device` of `platform`: GL context and GLX display when deviceSharesGl,
// then CL_CONTEXT_PLATFORM, then the terminating 0.
std::vector<cl_context_properties> glClContextProperties(cl_platform_id platform, cl_device_id device);

// Picks the way for the device of the context just made and logs it.
void chooseGlClSharing(cl_device_id device);

// Forces a way (tests of the fallback). Buffers already made keep working only in their own way.
void setGlClSharing(GlClSharing sharing);

// Makes a GL array buffer of `bytes` bytes filled from `initial` (not null) and its read-write
// OpenCL view in `context`, in GL's hands (`queue` maps it for MappedBetweenRuns); the GL name
// goes to *vbo, the status to *status.
cl_mem createSharedGlBuffer(cl_context context, cl_command_queue queue, size_t bytes, const void* initial,
                            unsigned int* vbo, cl_int* status);

// Hands the buffer to OpenCL; when `event` is given it receives an event that completes with it,
// or null when the hand-over is already complete.
cl_int enqueueAcquireGlBuffer(cl_command_queue queue, cl_mem buffer, cl_event* event);

// Hands the buffer back to OpenGL; when `event` is given it receives an event that completes with
// it, or null when the hand-back is already complete. Without an event GL may use the buffer once
// the queue has been flushed (the ways without the extension finish the queue here to make that
// hold).
cl_int enqueueReleaseGlBuffer(cl_command_queue queue, cl_mem buffer, cl_event* event);
