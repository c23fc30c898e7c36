#include "core/FileSave.h"

#include "core/DataFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A temporary younger than this may belong to a save in progress, even when no process of its
// number is seen here (one in another PID namespace sharing the folder): a save takes milliseconds.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);

bool olderThan(const std::filesystem::path& file, std::filesystem::file_time_type::duration age)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    return !error && std::filesystem::file_time_type::clock::now() - written > age;
}

// The folder that holds path.
std::filesystem::path folderOf(const std::string& path)
{
    const std::filesystem::path file(path);
    return file.has_parent_path() ? file.parent_path() : ".";
}

// Removes "<path>.tmp<pid>" files of processes that no longer run: a save killed between writing
// its temporary and renaming it leaves one, and no later save would use that name again. A
// temporary of a running process, or one written in the last minute, is left alone. A folder
// that cannot be read is passed over: saves run at exit, which must go on.
void removeStaleTemporaries(const std::string& path)
{
    const std::string prefix = std::filesystem::path(path).filename().string() + ".tmp";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folderOf(path), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path file = entry->path();
        const std::string leaf = file.filename().string();
        if (leaf.size() <= prefix.size() || leaf.size() > prefix.size() + 9 || leaf.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = leaf.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH && olderThan(file, kStaleTemporaryAge)) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }
}

// Whether the file's mode lets it be written: the same answer for a non-root owner and for root,
// who may write anything, so that a file made read-only (chmod 444) is left alone by both.
bool writable(const std::string& path, const struct stat& info)
{
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name of the open file (info) in its own folder: path itself, or where the symbolic link
// path leads; empty when that name no longer holds the same file.
std::string ownName(const std::string& path, const struct stat& info)
{
    std::error_code error;
    const std::string name = std::filesystem::canonical(path, error).string();
    struct stat found {};
    if (error || ::lstat(name.c_str(), &found) != 0 || !sameFile(found, info))
        return std::string();
    return std::filesystem::is_symlink(path, error) ? name : path;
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

enum class Replacement { Done, Failed, NotTheSameFile };

// Puts a new file of bytes in path's place through a temporary beside it, with the mode, owner and
// group of the file it replaces (existing; null when there is none). NotTheSameFile, and nothing
// changed, when the new file cannot be made in that folder or given that owner and group.
Replacement replace(const std::string& path, std::string_view bytes, const struct stat* existing)
{
    if (existing && ::faccessat(AT_FDCWD, folderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return Replacement::NotTheSameFile;
    removeStaleTemporaries(path);
    // A unique name per process: two processes saving the same file never write into each other's
    // temporary, and a temporary left by a crash is simply replaced by the next save.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    OutputFile file = createDataFile(temporary, 0644);
    if (file.fd < 0)
        return Replacement::Failed;
    bool ok = true;
    if (existing) {
        struct stat made {};
        ok = ::fstat(file.fd, &made) == 0;
        if (ok && (made.st_uid != existing->st_uid || made.st_gid != existing->st_gid) &&
            ::fchown(file.fd, existing->st_uid, existing->st_gid) != 0) {
            ::unlink(temporary.c_str());
            return Replacement::NotTheSameFile;
        }
        // The mode exactly, whatever the umask; set after the owner, whose change clears set-id bits.
        ok = ok && ::fchmod(file.fd, existing->st_mode & 07777) == 0;
    }
    ok = ok && writeAllBytes(file.fd, bytes);
    ok = ok && ::fsync(file.fd) == 0;
    // Closed here, where its error still counts (data a full disk did not take).
    ok = ::close(std::exchange(file.fd, -1)) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return Replacement::Failed;
    }
    return Replacement::Done;
}

// A symbolic link that leads to no file: as any open for writing would, the file is made where the
// link leads, if that folder exists. A file made and then not filled is removed again.
bool createThroughLink(const std::string& path, std::string_view bytes)
{
    OutputFile file;
    file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat info {};
    // A file of some content there now is not the one made here: it is left alone.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
        return false;
    if (writeInPlace(file.fd, bytes, 0))
        return true;
    const std::string made = ownName(path, info);
    if (!made.empty())
        ::unlink(made.c_str());
    return false;
}

}  // namespace

bool saveFile(const std::string& path, std::string_view bytes)
{
    // The file as it stands decides: one that cannot be written, or that is not a regular file
    // (a FIFO, a directory), is skipped before anything opens it.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        if (errno != ENOENT)
            return false;
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return createThroughLink(path, bytes);
        return replace(path, bytes, nullptr) == Replacement::Done;
    }
    if (!S_ISREG(named.st_mode) || !writable(path, named))
        return false;
    OutputFile file;
    file.fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // A file of several names is one file only as long as it is written in place.
    const std::string name = info.st_nlink == 1 ? ownName(path, info) : std::string();
    if (!name.empty()) {
        const Replacement replaced = replace(name, bytes, &info);
        if (replaced != Replacement::NotTheSameFile)
            return replaced == Replacement::Done;
    }
    return writeInPlace(file.fd, bytes, info.st_size);
}
