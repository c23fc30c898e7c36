#include "core/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string tooLarge(unsigned long long size, size_t maxBytes)
{
    return "is " + byteCountText(size) + ", more than the " + byteCountText(maxBytes) + " accepted";
}

// Opens path and checks what it names; on success the descriptor is open and problem is empty.
DataFile openChecked(const std::string& path, size_t maxBytes, FileDescriptor& file)
{
    DataFile result;
    // Non-blocking, so that a FIFO in the file's place cannot hang the open; reads of a regular
    // file never block either way.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) {
        result.missing = errno == ENOENT || errno == ENOTDIR;
        result.problem = std::strerror(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        result.problem = std::strerror(errno);
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.problem = "is a directory";
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.problem = "is not a regular file";
        return result;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        result.problem = tooLarge(static_cast<unsigned long long>(info.st_size), maxBytes);
        return result;
    }
    result.size = static_cast<size_t>(info.st_size);
    return result;
}

}  // namespace

DataFile readDataFile(const std::string& path, size_t maxBytes)
{
    FileDescriptor file;
    DataFile result = openChecked(path, maxBytes, file);
    if (!result.problem.empty())
        return result;
    const size_t size = result.size;
    // Read to the end rather than trusting the size: the file may change while it is read. One
    // byte more than allowed is enough to know that it grew too large.
    result.bytes.resize(size + 1 <= maxBytes ? size + 1 : maxBytes + 1);
    size_t done = 0;
    for (;;) {
        if (done == result.bytes.size()) {
            if (done > maxBytes) {
                result.bytes.clear();
                result.problem = "grew to more than the " + byteCountText(maxBytes) + " accepted while it was read";
                return result;
            }
            result.bytes.resize(std::min(done * 2 + 4096, maxBytes + 1));
        }
        const ssize_t n = ::read(file.fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.bytes.clear();
            result.problem = std::strerror(errno);
            return result;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    result.bytes.resize(done);
    result.size = done;
    return result;
}

DataFile readDataFileStart(const std::string& path, size_t maxBytes)
{
    FileDescriptor file;
    DataFile result = openChecked(path, SIZE_MAX, file);
    if (!result.problem.empty())
        return result;
    result.bytes.resize(std::min(result.size, maxBytes));
    size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(file.fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.bytes.clear();
            result.problem = std::strerror(errno);
            return result;
        }
        if (n == 0)
            break;  // the file was cut while it was read: what is there is its start
        done += static_cast<size_t>(n);
    }
    result.bytes.resize(done);
    return result;
}

DataFile checkDataFile(const std::string& path, size_t maxBytes)
{
    FileDescriptor file;
    return openChecked(path, maxBytes, file);
}

std::string byteCountText(unsigned long long bytes)
{
    constexpr unsigned long long kMiB = 1024ull * 1024ull;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}
