// Where PoCL keeps its kernel cache, from the environment, and what keeps it from making or writing
// that folder, from the file system as another user left it, without changing anything there.

#include "particles/PoclCache.h"

#include "TestTag.h"
#include "TestUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> saved;
    ScopedEnv(const char* variable, const char* value) : name(variable)
    {
        if (const char* old = std::getenv(variable))
            saved = old;
        if (value)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    ~ScopedEnv()
    {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

using testsupport::kNobody;
using testsupport::kOtherUser;

// poclCacheProblem(folder) as user `uid` sees it: in a child process that takes that user on when
// it is not this process's own.
std::string problemAs(uid_t uid, const std::string& folder)
{
    if (uid == ::geteuid())
        return poclCacheProblem(folder);
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (!testsupport::becomeUser(uid))
            ::_exit(2);
        const std::string problem = poclCacheProblem(folder);
        const bool written = ::write(fds[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}

// Every entry under `root` with its type, mode and owner, to see that nothing was made or changed.
std::string snapshot(const fs::path& root)
{
    std::ostringstream out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status{};
        ::lstat(entry.path().c_str(), &status);
        out << entry.path().string() << ' ' << std::oct << status.st_mode << ' ' << std::dec << status.st_uid << '\n';
    }
    return out.str();
}

void makeFolder(const fs::path& path, uid_t owner, mode_t mode)
{
    fs::create_directories(path);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void makeFile(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "not a folder";
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(PoclCache, FolderFollowsTheEnvironment)
{
    const struct {
        const char* pocl;
        const char* xdg;
        const char* home;
        const char* kernelCache;  // POCL_KERNEL_CACHE
        std::string folder;
    } cases[] = {
        {nullptr, nullptr, "/home/a", nullptr, "/home/a/.cache/pocl/kcache"},
        {nullptr, "", "/home/a", nullptr, "/home/a/.cache/pocl/kcache"},  // an empty XDG_CACHE_HOME counts as none
        {nullptr, "/xdg", "/home/a", nullptr, "/xdg/pocl/kcache"},
        {nullptr, "relative", nullptr, nullptr, "relative/pocl/kcache"},
        {"/p", "/xdg", "/home/a", "0", "/p"},  // taken as it is, whatever else is set
        {nullptr, nullptr, "", nullptr, "/.cache/pocl/kcache"},  // an empty HOME still counts
        {nullptr, nullptr, nullptr, nullptr, "/tmp/pocl/kcache"},  // no HOME: the same folder for every user
        {nullptr, nullptr, nullptr, "0", "/tmp/pocl/uncached"},
        {nullptr, nullptr, "/home/a", "1", "/home/a/.cache/pocl/kcache"},
        {nullptr, nullptr, "/home/a", "yes", "/home/a/.cache/pocl/uncached"},  // only a leading '1' is on
    };
    // The fallback is /tmp itself, not the temporary folder TMPDIR names.
    ScopedEnv tmpdir("TMPDIR", "/var/tmp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ScopedEnv pocl("POCL_CACHE_DIR", c.pocl);
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        ScopedEnv kernelCache("POCL_KERNEL_CACHE", c.kernelCache);
        EXPECT_EQ(poclCacheFolder(), c.folder);
    }
}

// Each case is a folder $D holding (or not) PoCL's "pocl/kcache", checked as a user who owns $D.
// PoCL makes its folders with mode 0700, so another user's run leaves them closed to everyone else.
// Running as root, the check takes on an unprivileged user, for whom modes count.
TEST(PoclCache, ProblemFollowsTheFoldersAndChangesNothing)
{
    const bool root = ::geteuid() == 0;
    const uid_t me = root ? kNobody : ::geteuid();
    const fs::path base = fs::temp_directory_path() / ("tarvex-pocl-" + testsupport::testTag());
    fs::remove_all(base);
    fs::create_directories(base);
    ::chmod(base.c_str(), 0755);
    const std::string hint = "; set POCL_CACHE_DIR to a folder this user can write";
    const std::string cannotMake = "PoCL cannot make its kernel cache folder $D/pocl/kcache (";
    const std::string cannotWrite = "PoCL cannot write in its kernel cache folder $D/pocl/kcache (";
    // $D and $D/pocl this user's, $D/pocl/kcache another user's with `mode`.
    const auto otherUsersKcache = [&](mode_t mode) {
        return [&, mode](const fs::path& d) {
            makeFolder(d / "pocl" / "kcache", kOtherUser, mode);
            makeFolder(d / "pocl", me, 0755);
            makeFolder(d, me, 0755);
        };
    };
    const struct {
        const char* what;
        bool otherUser;  // needs root to arrange
        std::function<void(const fs::path&)> arrange;
        std::string problem;
    } cases[] = {
        {"nothing there yet", false, [&](const fs::path& d) { makeFolder(d, me, 0755); }, ""},
        {"another user's pocl folder", true,
         [&](const fs::path& d) {
             makeFolder(d, me, 0755);
             makeFolder(d / "pocl", kOtherUser, 0700);
         },
         cannotMake + "$D/pocl/kcache: Permission denied, $D/pocl belongs to user 12345)" + hint},
        {"another user's pocl and kcache folders", true,
         [&](const fs::path& d) {
             makeFolder(d, me, 0755);
             makeFolder(d / "pocl" / "kcache", kOtherUser, 0700);
             makeFolder(d / "pocl", kOtherUser, 0700);
         },
         cannotMake + "$D/pocl/kcache: Permission denied, $D/pocl belongs to user 12345)" + hint},
        {"a folder this user cannot write in", true, [&](const fs::path& d) { makeFolder(d, 0, 0755); },
         cannotMake + "$D/pocl: Permission denied, $D belongs to user root)" + hint},
        {"a file where a folder should be", false,
         [&](const fs::path& d) {
             makeFolder(d, me, 0755);
             makeFile(d / "pocl");
         },
         cannotMake + "$D/pocl/kcache: Not a directory)" + hint},
        {"another user's kcache folder in an open pocl folder", true, otherUsersKcache(0700),
         cannotWrite + "Permission denied, $D/pocl/kcache belongs to user 12345)" + hint},
        {"a file as the kcache folder", false,
         [&](const fs::path& d) {
             makeFolder(d, me, 0755);
             makeFolder(d / "pocl", me, 0700);
             makeFile(d / "pocl" / "kcache");
         },
         cannotWrite + "Not a directory)" + hint},
        {"another user's kcache folder open to all", true, otherUsersKcache(0777), ""},
        {"another user's kcache folder open to all but for listing", true, otherUsersKcache(0733), ""},
    };
    int index = 0;
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && !root) {
            skipped += std::string(" ") + c.what + ";";
            continue;
        }
        const fs::path dir = base / std::to_string(index++);
        c.arrange(dir);
        const std::string before = snapshot(base);
        const std::string folder = (dir / "pocl" / "kcache").string();
        EXPECT_EQ(problemAs(me, folder), replaceAll(c.problem, "$D", dir.string()));
        EXPECT_EQ(snapshot(base), before);
    }
    fs::remove_all(base);
    if (!skipped.empty())
        GTEST_SKIP() << "not run (needs root to make another user's folders):" << skipped;
}
