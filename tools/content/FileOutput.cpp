/*
 * Writes generator output to disk: writeBinaryFile makes the parent folders, writes the whole
 * buffer and closes the file. Every failure goes through reportFailure, which prints and returns
 * false so callers can return it directly.
 */
#include "tools/content/FileOutput.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool makeFolders(const std::string& path)
{
    std::error_code ec;
    // The error code keeps this from throwing; success is judged only by the folder existing
    // afterwards, so a folder that already exists counts.
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !makeFolders(parent.string()))
        return reportFailure("cannot create folder " + parent.string());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return reportFailure("cannot open " + path + " for writing");
    size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // The file is closed even after a short write, and a failed close also counts as failure.
    bool closed = std::fclose(file) == 0;
    if (written != bytes.size() || !closed)
        return reportFailure("cannot write " + path);
    return true;
}

bool reportFailure(const std::string& message)
{
    std::fprintf(stderr, "content: %s\n", message.c_str());
    return false;
}
