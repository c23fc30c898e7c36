#pragma once
// Reading the files the program is given (timeline tracks, textures, sources, scenes, material
// files): a whole regular file of bounded size or one read in pieces, or the reason it cannot be
// had. A missing file is told apart from one that exists but cannot be used, since several
// readers take a missing file as no data while a damaged one is an error.

#include <cstddef>
#include <string>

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

// Opens path into reader when it is a regular file of any size; reads nothing (size is set).
DataFile openDataFile(const std::string& path, DataFileReader& reader);

// Appends the reader's next count bytes to bytes (fewer at the file's end); the read error, or empty.
std::string readDataFileBytes(DataFileReader& reader, size_t count, std::string& bytes);

// Reads path whole when it is a regular file of at most maxBytes bytes.
DataFile readDataFile(const std::string& path, size_t maxBytes);

// Reads the first maxBytes of path (all of a shorter file) when it is a regular file of any size.
DataFile readDataFileStart(const std::string& path, size_t maxBytes);

// The same checks without reading: empty when path names a regular file of at most maxBytes bytes.
DataFile checkDataFile(const std::string& path, size_t maxBytes);

// A byte count for messages: "1536 bytes", "64 MiB".
std::string byteCountText(unsigned long long bytes);
