#include "core/DataFile.h"

#include "core/WriteTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Why a file of this kind cannot be used; empty for a regular file.
std::string kindProblem(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a directory";
    if (!S_ISREG(mode))
        return "is not a regular file";
    return std::string();
}

std::string tooLarge(unsigned long long size, size_t maxBytes)
{
    return "is " + byteCountText(size) + ", more than the " + byteCountText(maxBytes) + " accepted";
}

// Opens path (in folder, with the extra open flags) and checks what it names; on success the
// descriptor is open and problem is empty.
DataFile openChecked(int folder, const std::string& path, int flags, size_t maxBytes, DataFileReader& file)
{
    DataFile result;
    // Non-blocking, so that a FIFO in the file's place cannot hang the open; reads of a regular
    // file never block either way.
    file.fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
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
    result.problem = kindProblem(info.st_mode);
    if (!result.problem.empty())
        return result;
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        result.problem = tooLarge(static_cast<unsigned long long>(info.st_size), maxBytes);
        return result;
    }
    result.size = static_cast<size_t>(info.st_size);
    return result;
}

// The first maxBytes of path (in folder, opened with the extra flags) when it is a regular file.
DataFile readStart(int folder, const std::string& path, int flags, size_t maxBytes)
{
    DataFileReader file;
    DataFile result = openChecked(folder, path, flags, SIZE_MAX, file);
    if (result.problem.empty())
        result.problem = readDataFileBytes(file, std::min(result.size, maxBytes), result.bytes);
    return result;
}

}  // namespace

DataFileReader::~DataFileReader()
{
    if (fd >= 0)
        ::close(fd);
}

DataFile openDataFile(const std::string& path, DataFileReader& reader, size_t maxBytes)
{
    return openChecked(AT_FDCWD, path, 0, maxBytes, reader);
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
    DataFile result = openChecked(AT_FDCWD, path, 0, maxBytes, file);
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
    return readStart(AT_FDCWD, path, 0, maxBytes);
}

DataFile readDataFileStartIn(int folder, const std::string& name, size_t maxBytes)
{
    return readStart(folder, name, O_NOFOLLOW, maxBytes);
}

DataFile checkDataFile(const std::string& path, size_t maxBytes)
{
    DataFileReader file;
    return openChecked(AT_FDCWD, path, 0, maxBytes, file);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd(other.fd), problem(std::move(other.problem))
{
    other.fd = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.fd;
        problem = std::move(other.problem);
        other.fd = -1;
    }
    return *this;
}

OutputFile::~OutputFile()
{
    if (fd >= 0)
        ::close(fd);
}

OutputFile createDataFile(const std::string& path, unsigned mode)
{
    OutputFile result;
    // Looked at, then opened by its name in the folder looked at, never through a link: a name
    // that changed in between (made, removed, a link put in its place) is looked at again.
    for (int look = 0; look < 3; ++look) {
        const WriteTarget target = findWriteTarget(path);
        result.problem = target.problem;
        if (result.problem.empty() && target.exists)
            result.problem = kindProblem(target.info.st_mode);
        if (!result.problem.empty())
            return result;
        // Non-blocking: opening a FIFO for writing would otherwise wait for a reader. No O_TRUNC,
        // so that nothing but the regular file looked at is ever changed; it is emptied once it
        // is known to be that file. A new file is made only where no name is.
        const int flags =
            O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | (target.exists ? 0 : O_CREAT | O_EXCL);
        result.fd = ::openat(target.folder, target.name.c_str(), flags, static_cast<mode_t>(mode));
        if (result.fd < 0) {
            const int error = errno;
            result.problem = std::strerror(error);
            if (error == EEXIST || error == ENOENT || error == ELOOP)
                continue;
            return result;
        }
        struct stat info {};
        bool replaced = false;
        if (::fstat(result.fd, &info) != 0) {
            result.problem = std::strerror(errno);
        } else if (target.exists && (info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino)) {
            replaced = true;
            result.problem = "was replaced while it was opened";
        } else {
            result.problem = kindProblem(info.st_mode);
        }
        if (result.problem.empty() && ::ftruncate(result.fd, 0) != 0)
            result.problem = std::strerror(errno);
        if (!result.problem.empty()) {
            ::close(std::exchange(result.fd, -1));
            if (replaced)
                continue;
            return result;
        }
        // The flag means nothing to a regular file on a local disk; cleared, writes keep their
        // plain meaning on any file system.
        ::fcntl(result.fd, F_SETFL, ::fcntl(result.fd, F_GETFL) & ~O_NONBLOCK);
        return result;
    }
    return result;
}

bool writeAllBytes(int fd, std::string_view bytes)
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

std::string byteCountText(unsigned long long bytes)
{
    constexpr unsigned long long kMiB = 1024ull * 1024ull;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}
