#include "core/DataFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string tooLarge(unsigned long long size, size_t maxBytes)
{
    return "is " + byteCountText(size) + ", more than the " + byteCountText(maxBytes) + " accepted";
}

// Opens path and checks what it names; on success the descriptor is open and problem is empty.
DataFile openChecked(const std::string& path, size_t maxBytes, DataFileReader& file)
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

DataFileReader::~DataFileReader()
{
    if (fd >= 0)
        ::close(fd);
}

DataFile openDataFile(const std::string& path, DataFileReader& reader)
{
    return openChecked(path, SIZE_MAX, reader);
}

std::string readDataFileBytes(DataFileReader& reader, size_t count, std::string& bytes)
{
    const size_t start = bytes.size();
    bytes.resize(start + count);
    size_t done = start;
    while (done < bytes.size()) {
        const ssize_t n = ::read(reader.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.resize(start);
            return std::strerror(errno);
        }
        if (n == 0)
            break;  // the file's end, or it was cut while it was read
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return std::string();
}

DataFile readDataFile(const std::string& path, size_t maxBytes)
{
    DataFileReader file;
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
    DataFileReader file;
    DataFile result = openDataFile(path, file);
    if (result.problem.empty())
        result.problem = readDataFileBytes(file, std::min(result.size, maxBytes), result.bytes);
    return result;
}

DataFile checkDataFile(const std::string& path, size_t maxBytes)
{
    DataFileReader file;
    return openChecked(path, maxBytes, file);
}

std::string byteCountText(unsigned long long bytes)
{
    constexpr unsigned long long kMiB = 1024ull * 1024ull;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}
