/*
 * Finds where a path's file lies by opening each name in turn with O_PATH and O_NOFOLLOW, so every
 * step is taken inside a folder already held open. walkPath reads each symbolic link through its
 * own descriptor and calls itself on the link's text from the link's folder. The Walk it passes
 * down keeps one link count for the whole lookup and the effective uid that the ownership test
 * compares against. The result hands back the folder's descriptor and the name, and a move-only
 * WriteTarget closes that folder when it is destroyed.
 */
#include "core/WriteTarget.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;

// A descriptor the walk holds while it needs it.
struct Descriptor {
    int fd = -1;

    explicit Descriptor(int opened = -1) : fd(opened) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // Swapping hands the old descriptor to other, whose destructor then closes it.
        std::swap(fd, other.fd);
        return *this;
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// What a walk reached: the target, and the file itself (open as a path) when it exists, which a
// walk that goes on through it uses as its next folder.
struct Reached {
    WriteTarget target;
    Descriptor file;
};

struct Walk {
    uid_t runner = ::geteuid();
    int links = 0;  // followed so far, in every chain of this lookup
};

Reached problem(int error)
{
    Reached reached;
    reached.target.problem = std::strerror(error);
    reached.target.error = error;
    return reached;
}

Reached refused(std::string text)
{
    Reached reached;
    reached.target.problem = std::move(text);
    reached.target.linkRefused = true;
    return reached;
}

// A path as the messages show it: the folder's text, then the name.
std::string joined(const std::string& folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    // Examples: folder "/" and name "etc" give "/etc"; "a" and "b" give "a/b"; an empty folder
    // gives just the name.
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

std::string refusal(const std::string& link, const struct stat& linkInfo, const WriteTarget& reached)
{
    std::string text = "symbolic link " + link + " of user " + std::to_string(linkInfo.st_uid) + " leads to ";
    if (!reached.exists)
        return text + "no file";
    return text + (S_ISDIR(reached.info.st_mode) ? "a folder" : "a file") + " of user " +
           std::to_string(reached.info.st_uid);
}

// Walks path from the folder start (held by the caller), which the messages show as shown.
Reached walkPath(int start, std::string shown, std::string_view path, Walk& walk)
{
    // An absolute path, including a link's absolute text, starts again at the root whatever start
    // is. A relative one reopens start as ".", so the walk owns its own descriptor.
    const bool absolute = !path.empty() && path.front() == '/';
    Descriptor folder(absolute ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                               : ::openat(start, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return problem(errno);
    if (absolute)
        shown = "/";
    std::vector<std::string_view> names;
    // Splitting "a//./b/" yields "a" and "b": empty names and "." are skipped, while ".." is kept
    // and opened like any other name.
    for (size_t at = 0; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view name = path.substr(at, end - at);
        if (!name.empty() && name != ".")
            names.push_back(name);
        at = end + 1;
    }
    // "/" or "." leaves no names, so "." stands for the starting folder itself. An empty path
    // names nothing and is ENOENT.
    if (names.empty()) {
        if (path.empty())
            return problem(ENOENT);
        names.push_back(".");  // the folder itself
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const std::string name(names[i]);
        const std::string here = joined(shown, name);
        Descriptor node(::openat(folder.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        // Only a missing last name becomes a file to create. A missing folder on the way fails
        // below with the error from openat.
        if (node.fd < 0 && errno == ENOENT && last) {
            Reached reached;
            reached.target.folder = folder.release();
            reached.target.name = name;
            return reached;
        }
        if (node.fd < 0 || ::fstat(node.fd, &info) != 0)
            return problem(errno);
        if (S_ISLNK(info.st_mode)) {
            // The count lives in the shared Walk, so a loop running through several links and
            // nested calls still stops at 40.
            if (++walk.links > kMaxLinks)
                return problem(ELOOP);
            std::string to(PATH_MAX, '\0');
            // The very link looked at: read through its own descriptor, not by name again.
            const ssize_t length = ::readlinkat(node.fd, "", to.data(), to.size());
            if (length < 0)
                return problem(errno);
            to.resize(static_cast<size_t>(length));
            // The link's text resolves from the folder that holds the link, and the target it
            // reaches may lie in a different folder.
            Reached reached = walkPath(folder.fd, shown, to, walk);
            if (!reached.target.problem.empty())
                return reached;
            // Example: runner 0 meets a link of user 1000 that leads to a file of user 0, so it is
            // refused. The same link leading to a file of user 1000 is followed. A link leading
            // nowhere passes only when it is the runner's own.
            if (info.st_uid != walk.runner && (!reached.target.exists || reached.target.info.st_uid != info.st_uid))
                return refused(refusal(here, info, reached.target));
            if (last)
                return reached;
            if (!reached.target.exists)
                return problem(ENOENT);
            if (!S_ISDIR(reached.target.info.st_mode))
                return problem(ENOTDIR);
            // Moving the reached file in closes the previous folder; the walk goes on inside what
            // the link led to.
            folder = std::move(reached.file);
            shown = here;
            continue;
        }
        if (last) {
            Reached reached;
            reached.target.folder = folder.release();
            reached.target.name = name;
            reached.target.exists = true;
            reached.target.info = info;
            // The open file goes back with the target, so a link ending in this folder lets its
            // caller keep walking from it.
            reached.file = std::move(node);
            return reached;
        }
        if (!S_ISDIR(info.st_mode))
            return problem(ENOTDIR);
        folder = std::move(node);
        shown = here;
    }
    return problem(ENOENT);  // not reached: the last name returns
}

}  // namespace

// The moved-from object gives up its folder, so only one object ever closes it.
WriteTarget::WriteTarget(WriteTarget&& other) noexcept
    : folder(std::exchange(other.folder, -1)), name(std::move(other.name)), exists(other.exists), info(other.info),
      problem(std::move(other.problem)), error(other.error), linkRefused(other.linkRefused)
{
}

WriteTarget& WriteTarget::operator=(WriteTarget&& other) noexcept
{
    if (this != &other) {
        if (folder >= 0)
            ::close(folder);
        folder = std::exchange(other.folder, -1);
        name = std::move(other.name);
        exists = other.exists;
        info = other.info;
        problem = std::move(other.problem);
        error = other.error;
        linkRefused = other.linkRefused;
    }
    return *this;
}

WriteTarget::~WriteTarget()
{
    if (folder >= 0)
        ::close(folder);
}

WriteTarget findWriteTarget(const std::string& path)
{
    Walk walk;
    // Starting with an empty shown text makes messages show relative paths exactly as they were
    // given.
    return walkPath(AT_FDCWD, std::string(), path, walk).target;
}
