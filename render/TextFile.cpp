#include "render/TextFile.h"

#include "core/Log.h"

#include <fstream>
#include <sstream>

std::string readTextFile(const std::string& path, bool report)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (report)
            errorLog << "File " << path << " doesn't exist " << std::endl;
        return std::string();
    }
    std::ostringstream content;
    content << file.rdbuf();
    const std::string raw = content.str();
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        text.push_back(raw[i]);
    }
    return text;
}
