#pragma once
// A JPEG file of a few hundred bytes whose frame header declares any size: a decoder that sized
// its buffer from the header would ask for width x height x 4 bytes. Links TurboJPEG.

#include <turbojpeg.h>

#include <string>
#include <vector>

namespace testsupport {

// An 8x8 grey JPEG whose baseline frame header (SOF0) claims width x height pixels; empty when it
// cannot be made.
inline std::string jpegDeclaring(int width, int height)
{
    std::vector<unsigned char> grey(64, 128);
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool made = tjCompress2(compressor, grey.data(), 8, 0, 8, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 90, 0) == 0;
    std::string bytes = made ? std::string(reinterpret_cast<const char*>(jpeg), size) : std::string();
    tjFree(jpeg);
    tjDestroy(compressor);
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
