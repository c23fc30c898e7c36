/*
 * Converts float images to 8-bit or half-float pixels and hands them to TurboJPEG, stb_image_write
 * or OpenEXR. JPEG and PNG are encoded into memory and stored through writeBinaryFile. EXR is
 * written by OpenEXR itself, so writeExr makes the folders and catches its exceptions. Every
 * writer reports failure through reportFailure and returns false.
 */
#include "tools/content/Image.h"

#include "tools/content/FileOutput.h"

#include <ImfRgbaFile.h>
#include <stb_image_write.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

namespace {

unsigned char toByte(float v)
{
    // Clamps before scaling, so lightmap values above 1 become 255; 0.5 gives 127.5, which rounds
    // to 128.
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// stb_image_write calls this once per encoded piece; context is the output vector, so the pieces
// are appended in order.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    auto* bytes = static_cast<unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// The size is widened to size_t before multiplying, so the product is not computed in int.
Image::Image(int w, int h, int c, float fill)
    : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c, fill)
{
}

bool writeJpeg(const std::string& path, const Image& image, int quality)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<size_t>(y) * image.width + x) * 3 + c] =
                    toByte(image.at(x, y, std::min(c, image.channels - 1)));
    tjhandle handle = tjInitCompress();
    if (!handle)
        return reportFailure("TurboJPEG cannot start for " + path);
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means rows are width * 3 bytes apart. 4:4:4 keeps full colour resolution.
    int status = tjCompress2(handle, rgb.data(), image.width, 0, image.height, TJPF_RGB, &jpeg, &size,
                             TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    bool ok = status == 0;
    std::vector<unsigned char> bytes;
    if (ok)
        bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    if (!ok)
        return reportFailure("TurboJPEG cannot compress " + path);
    return writeBinaryFile(path, bytes);
}

bool writePng(const std::string& path, const Image& image)
{
    std::vector<unsigned char> raw(image.pixels.size());
    std::transform(image.pixels.begin(), image.pixels.end(), raw.begin(), toByte);
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(appendBytes, &png, image.width, image.height, image.channels, raw.data(),
                                image.width * image.channels))
        return reportFailure("cannot encode " + path);
    return writeBinaryFile(path, png);
}

bool writeExr(const std::string& path, const Image& image)
{
    std::vector<Imf::Rgba> rgba(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            auto channel = [&](int c) { return image.at(x, y, std::min(c, image.channels - 1)); };
            // With three channels, channel(2) is blue and alpha is fixed at 1.
            float alpha = image.channels >= 4 ? image.at(x, y, 3) : 1.0f;
            rgba[static_cast<size_t>(y) * image.width + x] = Imf::Rgba(channel(0), channel(1), channel(2), alpha);
        }
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !makeFolders(parent.string()))
        return reportFailure("cannot create folder " + parent.string());
    try {
        Imf::RgbaOutputFile file(path.c_str(), image.width, image.height, Imf::WRITE_RGBA, 1.0f,
                                 Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
        // Strides are counted in Rgba elements: one per pixel and width per row, matching the
        // top-first rows of INCREASING_Y.
        file.setFrameBuffer(rgba.data(), 1, static_cast<size_t>(image.width));
        file.writePixels(image.height);
    } catch (const std::exception& e) {
        return reportFailure("cannot write " + path + ": " + e.what());
    }
    return true;
}
