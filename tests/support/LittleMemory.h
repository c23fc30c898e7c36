#pragma once
// Little memory left, for tests of what running out of it does: an address-space limit makes a
// large allocation fail with std::bad_alloc at once, where it would otherwise be granted.

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace testsupport {

// Limits this process's address space to what it uses now and `spare` bytes more, for good; false
// when it cannot. Under AddressSanitizer, which reserves more address space than that leaves, it
// limits nothing and returns true.
inline bool leaveLittleMemory(size_t spare = size_t{256} << 20)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)spare;
    return true;
#else
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    rlimit limit{};
    limit.rlim_cur = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + spare;
    limit.rlim_max = limit.rlim_cur;
    return pages > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

}  // namespace testsupport
