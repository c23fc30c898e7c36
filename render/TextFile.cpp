/*
 * Reads a whole text source through DataFile and turns its line ends into single LF characters, so
 * every caller sees the same text whatever line ends the file was saved with.
 */
#include "render/TextFile.h"

#include "core/DataFile.h"
#include "core/Log.h"

std::string readTextFile(const std::string& path, bool report)
{
    const DataFile file = readDataFile(path, kMaxTextFileBytes);
    if (file.missing) {
        if (report)
            errorLog << "File " << path << " doesn't exist " << std::endl;
        return std::string();
    }
    if (!file.problem.empty())
        errorLog << "File " << path << " doesn't exist (" << file.problem << ")" << std::endl;
    return textFromFileBytes(file.bytes);
}

std::string textFromFileBytes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A CR is dropped only when an LF follows it: "a\r\nb" becomes "a\nb", while a lone CR, or
        // a CR as the last byte, stays.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    return text;
}
