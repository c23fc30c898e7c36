#pragma once
// PoCL, the CPU OpenCL runtime, keeps compiled kernels in a cache folder and reports no device at
// all when it cannot make that folder (an unwritable HOME, say). The OpenCL interface then only
// says "device not found"; this names the folder and what stands in the way.

#include <string>

// The folder PoCL uses for its kernel cache: POCL_CACHE_DIR, else XDG_CACHE_HOME/pocl/kcache, else
// HOME/.cache/pocl/kcache, else /tmp/POCL_CACHE.
std::string poclCacheFolder();

// Why PoCL cannot make or write its cache folder, found by making it as PoCL does; empty when
// nothing is in the way.
std::string poclCacheProblem();
