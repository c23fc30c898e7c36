#pragma once
// PoCL, the CPU OpenCL runtime, keeps compiled kernels in a cache folder that it makes when it
// starts. Where it cannot make that folder it offers no device at all; where the folder is there
// but not writable, every kernel build fails. The OpenCL interface then says only "device not
// found" or "failed to build"; this finds the folder PoCL 3.1 uses, says what stands in its way and
// what to set, and only looks: it makes and changes nothing on disk.

#include <string>

// The folder PoCL uses for its kernel cache: POCL_CACHE_DIR as it is; otherwise "pocl/kcache" under
// XDG_CACHE_HOME (when not empty), else under HOME's ".cache" (when HOME is set), else under /tmp.
// With POCL_KERNEL_CACHE set to a value that does not start with '1', "pocl/uncached" instead.
std::string poclCacheFolder();

// Why PoCL cannot make `folder` (as `mkdir -p` would, for this process's user) or write in it,
// followed by what to set; empty when nothing is in the way.
std::string poclCacheProblem(const std::string& folder);
