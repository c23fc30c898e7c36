#include "scene/TextModeCodec.h"

#include "core/DataFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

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

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Removes "<path>.tmp<pid>" files of processes that no longer run: a save killed between writing
// its temporary and renaming it leaves one, and no later save would use that name again. A
// temporary of a running process (another one saving the same file now) is left alone.
void removeStaleTemporaries(const std::string& path)
{
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string prefix = target.filename().string() + ".tmp";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string leaf = entry.path().filename().string();
        if (leaf.size() <= prefix.size() || leaf.size() > prefix.size() + 9 || leaf.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = leaf.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace

bool writeTextModeFile(const std::string& path, std::string_view raw)
{
    removeStaleTemporaries(path);
    const std::string stored = encodeTextMode(raw);
    // A unique name per process: two processes saving the same file never write into each other's
    // temporary, and a temporary left by a crash is simply replaced by the next save.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, stored);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
