#pragma once
// JPEG files for the tests, made with TurboJPEG (which the tests link).

#include <turbojpeg.h>

#include <string>

namespace testsupport {

// The bytes of a JPEG of width x height pixels in TurboJPEG's pixel format (TJPF_RGB or
// TJPF_GRAY), 4:4:4 (grey for TJPF_GRAY) at the given quality; empty when it cannot be made.
inline std::string encodeJpeg(const unsigned char* pixels, int width, int height, int quality,
                              TJPF format = TJPF_RGB)
{
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int subsampling = format == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_444;
    const bool made = compressor != nullptr &&
                      tjCompress2(compressor, pixels, width, 0, height, format, &jpeg, &size, subsampling, quality, 0) == 0;
    std::string bytes = made ? std::string(reinterpret_cast<const char*>(jpeg), size) : std::string();
    tjFree(jpeg);
    if (compressor != nullptr)
        tjDestroy(compressor);
    return bytes;
}

}  // namespace testsupport
