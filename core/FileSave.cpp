#include "core/FileSave.h"

#include "core/DataFile.h"
#include "core/WriteTarget.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A temporary younger than this may belong to a save in progress, even when no process of its
// number is seen here (one in another PID namespace sharing the folder): a save takes milliseconds.
constexpr time_t kStaleTemporarySeconds = 60;

// Names tried for a temporary before the save gives up: each is random, so a second is all but
// never needed.
constexpr int kTemporaryNameTries = 8;

// The letters of a temporary's random part.
constexpr char kNameLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "<name>.tmp<pid>-<random>": the number says which process saves; the random part makes the name
// impossible to guess, so that nobody can put a file or a link of theirs there ahead of the save
// (it would only make the save take another name: the temporary is always made new).
std::string temporaryName(const std::string& name)
{
    unsigned char random[12] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // The kernel's pool not ready yet (early boot): the clock is no secret, but still unique.
        auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        for (unsigned char& byte : random) {
            byte = static_cast<unsigned char>(now);
            now = now * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string text = name + ".tmp" + std::to_string(::getpid()) + "-";
    for (const unsigned char byte : random)
        text += kNameLetters[byte % (sizeof kNameLetters - 1)];
    return text;
}

// The process number in leaf when it is a temporary of name's saves ("<name>.tmp<pid>-<random>",
// or "<name>.tmp<pid>" as earlier versions named them); 0 for any other name.
pid_t temporaryPid(const std::string& leaf, const std::string& name)
{
    const std::string prefix = name + ".tmp";
    if (leaf.size() <= prefix.size() || leaf.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const size_t digits = prefix.size();
    const size_t end = std::min(leaf.find_first_not_of("0123456789", digits), leaf.size());
    if (end == digits || end - digits > 9)
        return 0;
    const bool randomPart = end + 1 < leaf.size() && leaf[end] == '-' &&
                            leaf.find_first_not_of(kNameLetters, end + 1) == std::string::npos;
    if (end < leaf.size() && !randomPart)
        return 0;
    return static_cast<pid_t>(std::strtol(leaf.c_str() + digits, nullptr, 10));
}

// Removes the temporaries that saves of this file killed before their rename left beside it: a
// regular file of the runner's own with one name, over a minute old, whose process no longer
// runs. Nothing else is touched: not a link, not another user's file, not a FIFO. A folder that
// cannot be read is passed over: saves run at exit, which must go on.
void removeStaleTemporaries(const WriteTarget& target)
{
    const int fd = ::openat(target.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!folder) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    const uid_t runner = ::geteuid();
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string leaf = entry->d_name;
        const pid_t pid = temporaryPid(leaf, target.name);
        struct stat info {};
        if (pid <= 0 || pid == ::getpid() || ::fstatat(target.folder, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != runner || info.st_nlink != 1 ||
            now - info.st_mtime <= kStaleTemporarySeconds)
            continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlinkat(target.folder, leaf.c_str(), 0);
    }
    ::closedir(folder);
}

// The process's umask, read where the kernel shows it: setting it to learn it would change it for
// the other threads meanwhile.
mode_t currentUmask()
{
    const DataFile status = readDataFile("/proc/self/status", 1 << 16);
    const size_t at = status.bytes.find("\nUmask:\t");
    if (at != std::string::npos)
        return static_cast<mode_t>(std::strtoul(status.bytes.c_str() + at + 8, nullptr, 8)) & 0777;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Whether the file's mode lets it be written: the same answer for a non-root owner and for root,
// who may write anything, so that a file made read-only (chmod 444) is left alone by both.
bool writable(const WriteTarget& target)
{
    return (target.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::faccessat(target.folder, target.name.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes bytes over the open file from its start and cuts it to their length. The room for them
// is taken first, so that a full disk or a file-size limit refuses before any byte changes.
bool writeInPlace(int fd, std::string_view bytes, off_t size)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!bytes.empty() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP) {
        // A reservation cut short may have lengthened the file; the save has failed either way.
        [[maybe_unused]] const int cut = ::ftruncate(fd, size);
        return false;
    }
    bool ok = writeAllBytes(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    ok = ::fsync(fd) == 0 && ok;
    return ok;
}

// Whether temporary, in the target's folder, still names the very file made (not followed).
bool stillNames(const WriteTarget& target, const std::string& temporary, const struct stat& made)
{
    struct stat info {};
    return ::fstatat(target.folder, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(info, made);
}

// Removes the temporary, but only while its name still holds the file this save made.
void removeMade(const WriteTarget& target, const std::string& temporary, const struct stat& made)
{
    if (stillNames(target, temporary, made))
        ::unlinkat(target.folder, temporary.c_str(), 0);
}

enum class Replacement { Done, Failed, NotTheSameFile };

// Puts a new file of bytes in the target's place through a temporary beside it, with the mode,
// owner and group of the file it replaces (existing; null when there is none, and the new file
// gets 0644 less the umask). NotTheSameFile, and nothing changed, when the new file cannot be made
// in that folder or given that owner and group.
Replacement replace(const WriteTarget& target, std::string_view bytes, const struct stat* existing)
{
    if (existing && ::faccessat(target.folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return Replacement::NotTheSameFile;
    removeStaleTemporaries(target);
    // Always a new file, never opened through whatever has a name there; no one else may open it
    // until it has its final owner and mode.
    std::string temporary;
    OutputFile file;
    for (int tries = 0; file.fd < 0 && tries < kTemporaryNameTries; ++tries) {
        temporary = temporaryName(target.name);
        file.fd = ::openat(target.folder, temporary.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (file.fd < 0 && errno != EEXIST)
            return Replacement::Failed;
    }
    struct stat made {};
    if (file.fd < 0 || ::fstat(file.fd, &made) != 0)
        return Replacement::Failed;
    bool ok = true;
    if (existing) {
        if ((made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
            ::fchown(file.fd, existing->st_uid, existing->st_gid) != 0) {
            removeMade(target, temporary, made);
            return Replacement::NotTheSameFile;
        }
        // The mode exactly, whatever the umask; set after the owner, whose change clears set-id bits.
        ok = ::fchmod(file.fd, existing->st_mode & 07777) == 0;
    } else {
        ok = ::fchmod(file.fd, 0644 & ~currentUmask()) == 0;
    }
    ok = ok && writeAllBytes(file.fd, bytes);
    ok = ok && ::fsync(file.fd) == 0;
    // Closed here, where its error still counts (data a full disk did not take).
    ok = ::close(std::exchange(file.fd, -1)) == 0 && ok;
    if (!ok || !stillNames(target, temporary, made) ||
        ::renameat(target.folder, temporary.c_str(), target.folder, target.name.c_str()) != 0) {
        removeMade(target, temporary, made);
        return Replacement::Failed;
    }
    return Replacement::Done;
}

}  // namespace

bool saveFile(const std::string& path, std::string_view bytes)
{
    // Where the file really is decides before anything opens it: behind a link that is not
    // followed, not a regular file (a FIFO, a directory), or not writable, it is skipped.
    const WriteTarget target = findWriteTarget(path);
    if (!target.problem.empty())
        return false;
    if (!target.exists)
        return replace(target, bytes, nullptr) == Replacement::Done;
    if (!S_ISREG(target.info.st_mode) || !writable(target))
        return false;
    OutputFile file;
    file.fd = ::openat(target.folder, target.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !sameFile(info, target.info))
        return false;
    // A file of several names is one file only as long as it is written in place.
    if (info.st_nlink == 1) {
        const Replacement replaced = replace(target, bytes, &info);
        if (replaced != Replacement::NotTheSameFile)
            return replaced == Replacement::Done;
    }
    return writeInPlace(file.fd, bytes, info.st_size);
}
