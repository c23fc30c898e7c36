#include "particles/GlClSharing.h"

#include "core/Log.h"
#include "particles/OclRuntime.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

GlClSharing currentSharing = GlClSharing::CopyThrough;

struct SharedEntry {
    GlClSharing sharing;
    GLuint vbo;
    size_t bytes;
    void* mapped;  // MappedBetweenRuns: OpenCL's mapping while GL owns the buffer, else null
};

// Every buffer made here, with the way it was made: a buffer keeps its way even when a test
// switches the way afterwards. The registry also holds the one reference to each OpenCL view that
// the particle code never releases, and releases it when the process ends, so nothing of the
// runtime's is left unreachable at exit.
struct SharedRegistry {
    std::map<cl_mem, SharedEntry> entries;
    ~SharedRegistry()
    {
        for (const auto& entry : entries)
            clReleaseMemObject(entry.first);
    }
};

std::map<cl_mem, SharedEntry>& sharedBuffers()
{
    static SharedRegistry registry;
    return registry.entries;
}

bool glContextCurrent()
{
    return glXGetCurrentContext() != nullptr;
}

bool deviceListsGlSharing(cl_device_id device)
{
    size_t size = 0;
    if (oclRuntime.getDeviceInfo(device, CL_DEVICE_EXTENSIONS, 0, nullptr, &size) != CL_SUCCESS || size == 0)
        return false;
    std::string extensions(size, '\0');
    if (oclRuntime.getDeviceInfo(device, CL_DEVICE_EXTENSIONS, size, extensions.data(), nullptr) != CL_SUCCESS)
        return false;
    extensions.push_back(' ');
    return (" " + extensions).find(" cl_khr_gl_sharing ") != std::string::npos;
}

template <typename T>
T deviceValue(cl_device_id device, cl_device_info what)
{
    T value{};
    if (oclRuntime.getDeviceInfo(device, what, sizeof value, &value, nullptr) != CL_SUCCESS)
        return T{};
    return value;
}

// Both USE_HOST_PTR ways want the GL buffer as immutable storage mapped for its whole life.
bool glBufferStorageAvailable()
{
    return GLEW_VERSION_4_4 || GLEW_ARB_buffer_storage;
}

bool usesGlMemory(GlClSharing sharing)
{
    return sharing == GlClSharing::ZeroCopy || sharing == GlClSharing::MappedBetweenRuns;
}

cl_int enqueueMarker(cl_command_queue queue, cl_event* event)
{
    if (!event)
        return CL_SUCCESS;
    return clEnqueueMarkerWithWaitList(queue, 0, nullptr, event);
}

}  // namespace

GlClSharing glClSharing()
{
    return currentSharing;
}

const char* glClSharingName(GlClSharing sharing)
{
    switch (sharing) {
    case GlClSharing::KhrGlSharing:
        return "cl_khr_gl_sharing";
    case GlClSharing::ZeroCopy:
        return "zero-copy (persistently mapped GL buffer storage under CL_MEM_USE_HOST_PTR)";
    case GlClSharing::MappedBetweenRuns:
        return "mapping (persistently mapped GL buffer storage under CL_MEM_USE_HOST_PTR, unmapped on acquire "
               "and mapped on release)";
    case GlClSharing::CopyThrough:
        return "copy-through (GL to CL on acquire, CL to GL on release)";
    }
    return "?";
}

GlClSharing glClSharingFor(const GlClDevice& device)
{
    if (!device.glContextCurrent)
        return GlClSharing::CopyThrough;
    if (device.listsGlSharing)
        return GlClSharing::KhrGlSharing;
    if (!device.persistentStorage)
        return GlClSharing::CopyThrough;
    // Only a CPU device is bound to use the GL storage itself. Any other may keep a copy of a
    // USE_HOST_PTR buffer, which only mapping brings up to date: integrated GPUs with host-unified
    // memory do so when the pointer's alignment or the size does not suit them.
    if (device.cpu)
        return GlClSharing::ZeroCopy;
    return GlClSharing::MappedBetweenRuns;
}

GlClDevice describeGlClDevice(cl_device_id device)
{
    GlClDevice description;
    description.cpu = (deviceValue<cl_device_type>(device, CL_DEVICE_TYPE) & CL_DEVICE_TYPE_CPU) != 0;
    description.hostUnifiedMemory = deviceValue<cl_bool>(device, CL_DEVICE_HOST_UNIFIED_MEMORY) == CL_TRUE;
    description.listsGlSharing = deviceListsGlSharing(device);
    description.glContextCurrent = glContextCurrent();
    description.persistentStorage = description.glContextCurrent && glBufferStorageAvailable();
    return description;
}

bool deviceSharesGl(cl_device_id device)
{
    return glContextCurrent() && deviceListsGlSharing(device);
}

std::vector<cl_context_properties> glClContextProperties(cl_platform_id platform, cl_device_id device)
{
    std::vector<cl_context_properties> properties;
    if (deviceSharesGl(device)) {
        properties.push_back(CL_GL_CONTEXT_KHR);
        properties.push_back(reinterpret_cast<cl_context_properties>(glXGetCurrentContext()));
        properties.push_back(CL_GLX_DISPLAY_KHR);
        properties.push_back(reinterpret_cast<cl_context_properties>(glXGetCurrentDisplay()));
    }
    properties.push_back(CL_CONTEXT_PLATFORM);
    properties.push_back(reinterpret_cast<cl_context_properties>(platform));
    properties.push_back(0);
    return properties;
}

void chooseGlClSharing(cl_device_id device)
{
    currentSharing = glClSharingFor(describeGlClDevice(device));
    infoLog << "OpenCL: GL buffer sharing by " << glClSharingName(currentSharing) << std::endl;
}

void setGlClSharing(GlClSharing sharing)
{
    currentSharing = sharing;
}

cl_mem createSharedGlBuffer(cl_context context, cl_command_queue queue, size_t bytes, const void* initial,
                            unsigned int* vbo, cl_int* status)
{
    const auto size = static_cast<GLsizeiptr>(bytes);
    GlClSharing way = currentSharing;
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    cl_mem buffer = nullptr;
    void* mapped = nullptr;
    if (way == GlClSharing::KhrGlSharing) {
        glBufferData(GL_ARRAY_BUFFER, size, initial, GL_DYNAMIC_DRAW);
        glFinish();
        buffer = clCreateFromGLBuffer(context, CL_MEM_READ_WRITE, name, status);
    } else if (usesGlMemory(way)) {
        const GLbitfield access = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_ARRAY_BUFFER, size, initial, access | GL_DYNAMIC_STORAGE_BIT);
        void* memory = glMapBufferRange(GL_ARRAY_BUFFER, 0, size, access);
        glFinish();
        // The kernels read float4 records from this memory; a pointer off a 128-byte boundary
        // makes PoCL's vectorised code fault. Such a buffer is given up for one that is copied.
        if (memory && reinterpret_cast<uintptr_t>(memory) % 128 == 0) {
            buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, bytes, memory, status);
            // GL owns the buffer between runs: OpenCL's side starts mapped, so what GL writes
            // before the first run reaches OpenCL at its first acquire.
            if (buffer && way == GlClSharing::MappedBetweenRuns) {
                mapped = clEnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0, bytes, 0, nullptr,
                                            nullptr, status);
                if (!mapped) {
                    clReleaseMemObject(buffer);
                    buffer = nullptr;
                }
            }
        } else {
            infoLog << "OpenCL: GL buffer " << name << " cannot be mapped for sharing in place; it is copied instead"
                    << std::endl;
            glDeleteBuffers(1, &name);
            glGenBuffers(1, &name);
            glBindBuffer(GL_ARRAY_BUFFER, name);
            way = GlClSharing::CopyThrough;
        }
    }
    if (way == GlClSharing::CopyThrough) {
        glBufferData(GL_ARRAY_BUFFER, size, initial, GL_DYNAMIC_DRAW);
        glFinish();
        buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, const_cast<void*>(initial),
                                status);
    }
    *vbo = name;
    if (buffer)
        sharedBuffers()[buffer] = SharedEntry{way, name, bytes, mapped};
    return buffer;
}

cl_int enqueueAcquireGlBuffer(cl_command_queue queue, cl_mem buffer, cl_event* event)
{
    auto found = sharedBuffers().find(buffer);
    if (found == sharedBuffers().end())
        return CL_INVALID_MEM_OBJECT;
    SharedEntry& entry = found->second;
    switch (entry.sharing) {
    case GlClSharing::KhrGlSharing:
        return clEnqueueAcquireGLObjects(queue, 1, &buffer, 0, nullptr, event);
    case GlClSharing::ZeroCopy:
        // GL has finished (the caller's glFinish) and OpenCL works in the same memory: nothing to
        // enqueue or wait for.
        if (event)
            *event = nullptr;
        return CL_SUCCESS;
    case GlClSharing::MappedBetweenRuns: {
        // GL has finished; unmapping hands OpenCL what GL wrote. The in-order queue runs the
        // kernels after it.
        if (!entry.mapped) {
            if (event)
                *event = nullptr;
            return CL_SUCCESS;
        }
        const cl_int status = clEnqueueUnmapMemObject(queue, buffer, entry.mapped, 0, nullptr, event);
        if (status == CL_SUCCESS)
            entry.mapped = nullptr;
        return status;
    }
    case GlClSharing::CopyThrough: {
        glBindBuffer(GL_COPY_READ_BUFFER, entry.vbo);
        void* memory = glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(entry.bytes), GL_MAP_READ_BIT);
        cl_int status = CL_INVALID_GL_OBJECT;
        if (memory) {
            status = clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, entry.bytes, memory, 0, nullptr, nullptr);
            glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        if (status != CL_SUCCESS)
            return status;
        return enqueueMarker(queue, event);
    }
    }
    return CL_INVALID_VALUE;
}

cl_int enqueueReleaseGlBuffer(cl_command_queue queue, cl_mem buffer, cl_event* event)
{
    auto found = sharedBuffers().find(buffer);
    if (found == sharedBuffers().end())
        return CL_INVALID_MEM_OBJECT;
    SharedEntry& entry = found->second;
    switch (entry.sharing) {
    case GlClSharing::KhrGlSharing:
        return clEnqueueReleaseGLObjects(queue, 1, &buffer, 0, nullptr, event);
    case GlClSharing::ZeroCopy:
        // GL reads the same memory and has no way to wait for OpenCL: the queue is finished here,
        // so the hand-back is complete on return.
        if (event)
            *event = nullptr;
        return clFinish(queue);
    case GlClSharing::MappedBetweenRuns: {
        // A blocking map after the kernels: on return the GL storage holds what they wrote.
        if (event)
            *event = nullptr;
        if (entry.mapped)
            return CL_SUCCESS;
        cl_int status = CL_SUCCESS;
        entry.mapped = clEnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0, entry.bytes, 0,
                                          nullptr, nullptr, &status);
        return status;
    }
    case GlClSharing::CopyThrough: {
        glBindBuffer(GL_COPY_WRITE_BUFFER, entry.vbo);
        void* memory = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(entry.bytes),
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        cl_int status = CL_INVALID_GL_OBJECT;
        if (memory) {
            // Blocking: the in-order queue finishes the kernels before the copy, and the copy before
            // GL gets the buffer back.
            status = clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, entry.bytes, memory, 0, nullptr, nullptr);
            glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        }
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        if (status != CL_SUCCESS)
            return status;
        return enqueueMarker(queue, event);
    }
    }
    return CL_INVALID_VALUE;
}
