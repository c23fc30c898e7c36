#include "scene/TextModeCodec.h"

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

std::string encodeTextMode(std::string_view raw)
{
    std::string stored;
    stored.reserve(raw.size());
    for (char c : raw) {
        if (c == '\n')
            stored.push_back('\r');
        stored.push_back(c);
    }
    return stored;
}

std::string decodeTextMode(std::string_view stored)
{
    std::string raw;
    raw.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            continue;  // the pair reads as its 0x0A, which the next step appends
        raw.push_back(stored[i]);
    }
    return raw;
}

std::optional<std::string> readTextModeFile(const std::string& path, size_t maxStoredBytes)
{
    const DataFile file = readDataFileStart(path, maxStoredBytes);
    if (!file.problem.empty())
        return std::nullopt;
    return decodeTextMode(file.bytes);
}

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

// Removes "<path>.tmp<pid>" files of processes that no longer run: a save killed between writing
// its temporary and renaming it leaves one, and no later save would use that name again. A
// temporary of a running process, or one written in the last minute, is left alone. A folder
// that cannot be read is passed over: this runs in the material save at exit, which must go on.
void removeStaleTemporaries(const std::string& path)
{
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string prefix = target.filename().string() + ".tmp";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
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

}  // namespace

bool writeTextModeFile(const std::string& path, std::string_view raw)
{
    // The file as it stands decides: one that cannot be written, or that is not a regular file
    // (a FIFO, a directory), is skipped; a file it replaces passes its mode on to the new one.
    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing && (!S_ISREG(existing.st_mode) || !writable(path, existing)))
        return false;
    removeStaleTemporaries(path);
    const std::string stored = encodeTextMode(raw);
    // A unique name per process: two processes saving the same file never write into each other's
    // temporary, and a temporary left by a crash is simply replaced by the next save.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    OutputFile file = createDataFile(temporary, 0644);
    if (file.fd < 0)
        return false;
    // The mode exactly, whatever the umask.
    bool ok = !replacing || ::fchmod(file.fd, existing.st_mode & 07777) == 0;
    ok = writeAllBytes(file.fd, stored) && ok;
    ok = ::fsync(file.fd) == 0 && ok;
    // Closed here, where its error still counts (data a full disk did not take).
    ok = ::close(std::exchange(file.fd, -1)) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
