#pragma once
// A JPEG file of a few hundred bytes whose frame header declares any size: a decoder that sized
// its buffer from the header would ask for width x height x 4 bytes. Links TurboJPEG.

#include "TestJpeg.h"

#include <string>
#include <vector>

namespace testsupport {

// An 8x8 grey JPEG whose baseline frame header (SOF0) claims width x height pixels; empty when it
// cannot be made.
inline std::string jpegDeclaring(int width, int height)
{
    std::vector<unsigned char> grey(64, 128);
    std::string bytes = encodeJpeg(grey.data(), 8, 8, 90, TJPF_GRAY);
    // FF C0, length (2), precision (1), height (2), width (2), big-endian.
    const size_t sof = bytes.find("\xFF\xC0");
    if (sof == std::string::npos || sof + 9 > bytes.size())
        return std::string();
    bytes[sof + 5] = static_cast<char>(height >> 8);
    bytes[sof + 6] = static_cast<char>(height & 0xFF);
    bytes[sof + 7] = static_cast<char>(width >> 8);
    bytes[sof + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

}  // namespace testsupport
