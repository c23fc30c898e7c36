#include "particles/PoclCache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string poclCacheFolder()
{
    if (const std::string dir = environment("POCL_CACHE_DIR"); !dir.empty())
        return dir;
    if (const std::string dir = environment("XDG_CACHE_HOME"); !dir.empty())
        return dir + "/pocl/kcache";
    if (std::getenv("HOME"))
        return environment("HOME") + "/.cache/pocl/kcache";
    return "/tmp/POCL_CACHE";
}

std::string poclCacheProblem()
{
    // Asked only once PoCL has come up without a device: make the folder as PoCL does at its start
    // (all of the path that is missing) and see what the system answers.
    const std::string folder = poclCacheFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string why;
    if (error)
        why = error.message();
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        why = std::strerror(errno);
    if (why.empty())
        return why;
    return "PoCL cannot make its kernel cache folder " + folder + " (" + why +
           "); it needs a writable HOME, XDG_CACHE_HOME or POCL_CACHE_DIR";
}
