#pragma once
// Reference-counted holder of one OpenCL object (context, queue, program, kernel, memory object).
// Copying retains, destruction and reassignment release; a null holder does nothing. The holder
// owns one reference: `reset(handle)` adopts a handle that came from a create call.

#include "particles/OpenCLHeaders.h"

#include <utility>

namespace clref {
inline cl_int retain(cl_context h) { return clRetainContext(h); }
inline cl_int release(cl_context h) { return clReleaseContext(h); }
inline cl_int retain(cl_command_queue h) { return clRetainCommandQueue(h); }
inline cl_int release(cl_command_queue h) { return clReleaseCommandQueue(h); }
inline cl_int retain(cl_program h) { return clRetainProgram(h); }
inline cl_int release(cl_program h) { return clReleaseProgram(h); }
inline cl_int retain(cl_kernel h) { return clRetainKernel(h); }
inline cl_int release(cl_kernel h) { return clReleaseKernel(h); }
inline cl_int retain(cl_mem h) { return clRetainMemObject(h); }
inline cl_int release(cl_mem h) { return clReleaseMemObject(h); }
}  // namespace clref

template <typename Handle>
class ClRef {
public:
    ClRef() = default;
    explicit ClRef(Handle adopted) : handle_(adopted) {}  // takes over the caller's reference
    ClRef(const ClRef& other) : handle_(other.handle_) { retainHandle(); }
    ClRef(ClRef&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ClRef& operator=(const ClRef& other)
    {
        if (this != &other) {
            Handle previous = handle_;
            handle_ = other.handle_;
            retainHandle();
            if (previous)
                clref::release(previous);
        }
        return *this;
    }
    ClRef& operator=(ClRef&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~ClRef() { reset(nullptr); }

    // Releases the held object and adopts `adopted` (a fresh reference, or null).
    void reset(Handle adopted)
    {
        Handle previous = std::exchange(handle_, adopted);
        if (previous)
            clref::release(previous);
    }
    Handle get() const { return handle_; }  // the raw handle, still owned here
    explicit operator bool() const { return handle_ != nullptr; }

private:
    void retainHandle()
    {
        if (handle_)
            clref::retain(handle_);
    }
    Handle handle_ = nullptr;
};
