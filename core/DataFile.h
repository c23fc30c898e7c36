#pragma once
// The one way the program opens files. Reading the files it is given (timeline tracks, textures,
// sources, scenes, material files): a whole regular file of bounded size or one read in pieces, or
// the reason it cannot be had. A missing file is told apart from one that exists but cannot be
// used, since several readers take a missing file as no data while a damaged one is an error.
// Writing its own files (log, material files, kernel side files): only ever a regular file.
// Nothing here waits on a FIFO or a device found in a file's place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DataFile {
    bool missing = false;  // no file of that name (problem then says so too)
    std::string problem;   // why the file cannot be used, such as "is a directory"; empty when read
    std::string bytes;     // the whole file, when read and problem is empty
    size_t size = 0;       // the file's size when it was opened, also when only checked
};

// A regular file held open to be read in pieces, for formats whose first bytes say how much of
// the file to read. Owns its descriptor and closes it when destroyed.
struct DataFileReader {
    int fd = -1;  // open for reading, or -1

    DataFileReader() = default;
    ~DataFileReader();
    DataFileReader(const DataFileReader&) = delete;
    DataFileReader& operator=(const DataFileReader&) = delete;
};

// Opens path into reader when it is a regular file of at most maxBytes bytes; reads nothing (size
// is set).
DataFile openDataFile(const std::string& path, DataFileReader& reader, size_t maxBytes = SIZE_MAX);

// Appends the reader's next count bytes to bytes (fewer at the file's end); the read error, or empty.
std::string readDataFileBytes(DataFileReader& reader, size_t count, std::string& bytes);

// Reads path whole when it is a regular file of at most maxBytes bytes.
DataFile readDataFile(const std::string& path, size_t maxBytes);

// Reads the first maxBytes of path (all of a shorter file) when it is a regular file of any size.
DataFile readDataFileStart(const std::string& path, size_t maxBytes);

// The same for name in an open folder (a WriteTarget's), never through a symbolic link.
DataFile readDataFileStartIn(int folder, const std::string& name, size_t maxBytes);

// The same checks without reading: empty when path names a regular file of at most maxBytes bytes.
DataFile checkDataFile(const std::string& path, size_t maxBytes);

// A file opened for writing by createDataFile. Owns its descriptor and closes it when destroyed.
struct OutputFile {
    int fd = -1;          // open for writing when problem is empty, or -1
    std::string problem;  // why the file cannot be written, such as "is not a regular file"

    OutputFile() = default;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();
};

// Opens path for writing, emptied, creating it with mode (less the umask) when missing. Only a
// regular file is opened: anything else in its place (a FIFO, a device, a directory), or a
// symbolic link on the way that another user could have turned (WriteTarget.h), is refused at once
// and left as it is.
OutputFile createDataFile(const std::string& path, unsigned mode = 0666);

// Writes all of bytes to an open descriptor; false when the file takes no more (errno says why).
bool writeAllBytes(int fd, std::string_view bytes);

// A byte count for messages: "1536 bytes", "64 MiB".
std::string byteCountText(unsigned long long bytes);
