// cmake --install of this build: the program and the data it reads, exactly, whatever a play from
// the build's run folder has left there (its log, material files, kernel side files). The play's
// files are planted in a copy of the run folder that an install of its own sees in the run folder's
// place, so the build's run folder is never written.

#include "TestFiles.h"
#include "TestTag.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Every file and folder under root by its path relative to root; a file maps to its bytes.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        entries[path] = entry.is_directory() ? "<folder>" : testsupport::readFile(entry.path());
    }
    return entries;
}

// The command that installs the build under destDir (DESTDIR).
std::string installCommand(const fs::path& destDir)
{
    return "DESTDIR='" + destDir.string() + "' '" + CMAKE_COMMAND + "' --install '" + env("TARVEX_BINARY_DIR") +
           "' --prefix /usr/local > /dev/null";
}

// Installs the build under destDir and returns what landed in the program's folder (lib/tarvex
// under the default prefix) and beside it.
std::map<std::string, std::string> install(const fs::path& destDir)
{
    const std::string command = installCommand(destDir);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return tree(destDir / "usr/local");
}

// Writes text to a file of /proc/self; false when it cannot.
bool writeProc(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

// The text of an errno value.
std::string error(int code)
{
    return std::strerror(code);
}

// Gives this process a mount namespace of its own whose mounts at and under `path` reach no other
// namespace: as root, by making private the mount that holds `path`; otherwise (or where that
// fails) in a user namespace of its own, mapped to the same user. Returns why neither could be
// made (a user without user namespaces, root in a chroot whose folders are no mount points), or
// empty when one was.
std::string ownMountNamespace(const fs::path& path)
{
    std::string why;
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            why = "as root, a mount namespace cannot be made (unshare: " + error(errno) + ")";
        } else {
            // The innermost mount point at or above `path` is the first that accepts the change;
            // a folder that is none refuses it with EINVAL.
            for (fs::path at = path;; at = at.parent_path()) {
                if (::mount(nullptr, at.c_str(), nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
                    return "";
                if (const int code = errno; code != EINVAL) {
                    why = "as root, " + at.string() + " cannot be made a private mount (" + error(code) + ")";
                    break;
                }
                if (at == at.root_path()) {
                    why = "as root, no folder at or above " + path.string() + " is a mount point";
                    break;
                }
            }
        }
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // A less privileged namespace: what is shared with the one it came from is only received.
    const std::string also = why.empty() ? "" : why + "; and ";
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        const int code = errno;
        return also + "a user namespace cannot be made (unshare: " + error(code) + ")";
    }
    for (const auto& [file, text] : {std::pair<const char*, std::string>{"/proc/self/setgroups", "deny"},
                                     {"/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1"},
                                     {"/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"}})
        if (!writeProc(file, text)) {
            const int code = errno;
            return also + "the user namespace made cannot map the user (" + file + ": " + error(code) + ")";
        }
    return "";
}

// Installs the build under destDir in a child process that sees the folder `played` in place of the
// run folder `run`, and returns what landed as install() does; where the child could not, false and
// why in `why`.
bool installInPlaceOf(const fs::path& run, const fs::path& played, const fs::path& destDir,
                      std::map<std::string, std::string>& installed, std::string& why)
{
    constexpr int kNoNamespace = 77;
    int reason[2];
    if (::pipe(reason) != 0) {
        why = "no pipe to the child (" + error(errno) + ")";
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(reason[0]);
        std::string problem = ownMountNamespace(run);
        if (problem.empty() && ::mount(played.c_str(), run.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            const int code = errno;
            problem = "binding a copy over " + run.string() + " failed (" + error(code) + ")";
        }
        if (!problem.empty()) {
            (void)!::write(reason[1], problem.data(), problem.size());
            ::_exit(kNoNamespace);
        }
        ::close(reason[1]);
        ::_exit(std::system(installCommand(destDir).c_str()) == 0 ? 0 : 1);
    }
    ::close(reason[1]);
    char buffer[512];
    for (ssize_t got; (got = ::read(reason[0], buffer, sizeof buffer)) > 0;)
        why.append(buffer, static_cast<size_t>(got));
    ::close(reason[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace)
        return false;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << installCommand(destDir);
    installed = tree(destDir / "usr/local");
    return true;
}

}  // namespace

TEST(Install, TheProgramAndItsDataNeverWhatAPlayWrote)
{
    const fs::path source = env("TARVEX_SOURCE_DIR");
    const fs::path binary = env("TARVEX_BINARY_DIR");
    const fs::path run = env("TARVEX_RUN_DIR");
    const fs::path dir = fs::temp_directory_path() / ("tarvex-" + testsupport::testTag());
    fs::remove_all(dir);

    // What the install must hold: the program, the generated content as the generator made it
    // (with its empty materials/ folder), the shader and kernel sources, the desktop entry and icon.
    std::map<std::string, std::string> expected;
    for (const auto& [path, bytes] : tree(binary / "content"))
        expected["lib/tarvex/" + path] = bytes;
    for (const char* folder : {"shaders", "kernels"}) {
        expected["lib/tarvex/" + std::string(folder)] = "<folder>";
        for (const auto& [path, bytes] : tree(source / folder))
            expected["lib/tarvex/" + std::string(folder) + "/" + path] = bytes;
    }
    expected["lib/tarvex"] = "<folder>";
    expected["lib/tarvex/tarvex"] = testsupport::readFile(run / "tarvex");
    ASSERT_EQ(expected.count("lib/tarvex/materials"), 1u) << "the generator makes the material folder";
    ASSERT_EQ(expected.count("lib/tarvex/snd.mp3"), 1u);

    // The program's folder to the byte; beside it only the desktop entry and its icon.
    const std::map<std::string, std::string> asBuilt = install(dir / "as-built");
    for (const char* file : {"share/applications/tarvex.desktop", "share/icons/hicolor/128x128/apps/tarvex.png"})
        EXPECT_EQ(asBuilt.count(file), 1u) << file;
    for (const auto& [path, bytes] : asBuilt) {
        if (path.rfind("share", 0) == 0 || path == "lib")
            continue;
        EXPECT_EQ(expected.count(path), 1u) << "installed but not the program or its data: " << path;
    }
    for (const auto& [path, bytes] : expected) {
        const auto got = asBuilt.find(path);
        if (got == asBuilt.end())
            ADD_FAILURE() << "not installed: " << path;
        else
            EXPECT_TRUE(got->second == bytes) << "installed other bytes than built: " << path;
    }

    // And the same after a play: what it writes beside the data, planted in a copy of the run folder
    // that the install sees in the run folder's place.
    const fs::path played = dir / "played";
    fs::copy(run, played, fs::copy_options::recursive);
    for (const char* file :
         {"log.txt", "materials/InstallTestMesh.material", "kernels/installTest.clh", "kernels/installTest.clb"})
        testsupport::writeFile(played / file, "written by a play");
    std::map<std::string, std::string> afterPlay;
    std::string why;
    const bool installed = installInPlaceOf(run, played, dir / "after-play", afterPlay, why);
    fs::remove_all(dir);
    if (!installed)
        GTEST_SKIP() << "not run: the install after a play, which needs a mount namespace of its own: " << why;
    for (const auto& [path, bytes] : afterPlay) {
        const auto built = asBuilt.find(path);
        EXPECT_TRUE(built != asBuilt.end() && built->second == bytes) << "installed what a play wrote: " << path;
    }
    EXPECT_EQ(afterPlay.size(), asBuilt.size());
}
