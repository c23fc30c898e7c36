/*
 * Converts binary records between their raw bytes and their text-mode form on disk, and reads or
 * saves whole files through that conversion. The read cap counts stored bytes before decoding, so
 * the decoded result can be shorter than the cap.
 */
#include "scene/TextModeCodec.h"

#include "core/FileSave.h"

#include <cerrno>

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
        // A lone 0x0D stays: raw 0x0D 0x0A is stored as 0x0D 0x0D 0x0A, and here the first 0x0D is
        // kept while the pair becomes 0x0A.
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            continue;  // the pair reads as its 0x0A, which the next step appends
        raw.push_back(stored[i]);
    }
    return raw;
}

DataFile readTextModeFile(const std::string& path, size_t maxStoredBytes)
{
    DataFile file = readDataFileStart(path, maxStoredBytes);
    file.bytes = decodeTextMode(file.bytes);
    return file;
}

DataFile readTextModeFile(const WriteTarget& target, size_t maxStoredBytes)
{
    DataFile file;
    if (target.folder < 0) {
        file.missing = target.error == ENOENT || target.error == ENOTDIR;
        file.problem = target.problem;
        return file;
    }
    file = readDataFileStartIn(target.folder, target.name, maxStoredBytes);
    file.bytes = decodeTextMode(file.bytes);
    return file;
}

bool writeTextModeFile(const std::string& path, std::string_view raw)
{
    return saveFile(path, encodeTextMode(raw));
}
