#include "particles/PoclCache.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kHint = "; set POCL_CACHE_DIR to a folder this user can write";

// The folder that holds `path`: "." for a plain name, "/" for a name at the root.
std::string parentOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string userName(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

// ", <path> belongs to user <name>" when a permission is refused on a folder of another user.
std::string ownerNote(int error, const std::string& path)
{
    struct stat status{};
    if (error != EACCES || ::stat(path.c_str(), &status) != 0 || status.st_uid == ::geteuid())
        return std::string();
    return ", " + path + " belongs to user " + userName(status.st_uid);
}

}  // namespace

std::string poclCacheFolder()
{
    if (const char* dir = std::getenv("POCL_CACHE_DIR"))
        return dir;
    // PoCL reads this switch as on only when its value starts with '1'.
    const char* cacheSwitch = std::getenv("POCL_KERNEL_CACHE");
    const std::string leaf = !cacheSwitch || cacheSwitch[0] == '1' ? "pocl/kcache" : "pocl/uncached";
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] != '\0')
        return std::string(xdg) + "/" + leaf;
    if (const char* home = std::getenv("HOME"))
        return std::string(home) + "/.cache/" + leaf;
    // Not the system's temporary folder (TMPDIR): PoCL names /tmp itself.
    return "/tmp/" + leaf;
}

std::string poclCacheProblem(const std::string& folder)
{
    // PoCL calls mkdir on every prefix that ends before a '/', then on the whole path, and takes
    // "exists" as done. Here each prefix is only looked at: the first one missing is where PoCL
    // would start making folders, and from there on they would all be new and its own.
    std::vector<std::string> steps;
    for (size_t i = 1; i < folder.size(); ++i)
        if (folder[i] == '/')
            steps.push_back(folder.substr(0, i));
    steps.push_back(folder);
    for (const std::string& step : steps) {
        struct stat status{};
        if (::lstat(step.c_str(), &status) == 0)
            continue;
        int error = errno;
        std::string where = parentOf(step);
        if (error == ENOENT) {
            if (::access(where.c_str(), W_OK | X_OK) == 0)
                return std::string();
            error = errno;
        }
        return "PoCL cannot make its kernel cache folder " + folder + " (" + step + ": " + std::strerror(error) +
               ownerNote(error, where) + ")" + kHint;
    }
    // The folder is there: PoCL comes up, and then writes each build into it.
    struct stat status{};
    int error = 0;
    if (::stat(folder.c_str(), &status) != 0)
        error = errno;
    else if (!S_ISDIR(status.st_mode))
        error = ENOTDIR;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        error = errno;
    if (error == 0)
        return std::string();
    return "PoCL cannot write in its kernel cache folder " + folder + " (" + std::strerror(error) +
           ownerNote(error, folder) + ")" + kHint;
}
