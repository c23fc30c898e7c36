#include "render/Texture.h"

#include "core/DataFile.h"
#include "core/Log.h"
#include "render/ImageLimits.h"

#include <GL/glew.h>
#include <Iex.h>
#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <ImfThreading.h>
#include <stb_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A lightmap's bytes, read whole through DataFile, as the stream OpenEXR decodes: the library never
// opens the path itself, so nothing put in the file's place (a FIFO) can make it wait. Reads past
// the end throw as OpenEXR's own file stream does; the library adds the file's name.
class ExrBytes : public Imf::IStream {
public:
    std::string bytes;
    uint64_t position = 0;

    ExrBytes(const std::string& path, std::string data) : Imf::IStream(path.c_str()), bytes(std::move(data)) {}

    bool isMemoryMapped() const override { return true; }
    char* readMemoryMapped(int n) override { return take(n); }
    bool read(char c[], int n) override
    {
        std::memcpy(c, take(n), static_cast<size_t>(n));
        return position < bytes.size();
    }
    uint64_t tellg() override { return position; }
    void seekg(uint64_t to) override { position = to; }

private:
    char* take(int n)
    {
        const uint64_t left = position < bytes.size() ? bytes.size() - position : 0;
        if (n < 0 || static_cast<uint64_t>(n) > left)
            throw Iex::InputExc("Early end of file: read " + std::to_string(left) + " out of " + std::to_string(n) +
                                " requested bytes.");
        char* at = bytes.data() + position;
        position += static_cast<uint64_t>(n);
        return at;
    }
};

// Half-float RGBA lightmap from an OpenEXR file, its data window's top-left pixel first.
void loadExr(const std::string& textureName)
{
    const std::string path = "textures/lightmaps/" + textureName;
    DataFile file = readDataFile(path, kMaxImageFileBytes);
    // A missing file is reported in the words OpenEXR used when it opened the file itself.
    if (file.missing)
        errorLog << "Cannot read image file \"" << path << "\". " << file.problem << "." << std::endl;
    if (!file.problem.empty())
        errorLog << "Can't open lightmap: " << path << " (" << file.problem << ")" << std::endl;
    try {
        static const bool threadsSet = [] {
            Imf::setGlobalThreadCount(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
            return true;
        }();
        (void)threadsSet;
        ExrBytes stream(path, std::move(file.bytes));
        Imf::RgbaInputFile in(stream, Imf::globalThreadCount());
        const Imath::Box2i window = in.dataWindow();
        // In 64 bits: a data window from one end of the int range to the other must not wrap.
        const int64_t wideWidth = int64_t{window.max.x} - window.min.x + 1;
        const int64_t wideHeight = int64_t{window.max.y} - window.min.y + 1;
        const int width = static_cast<int>(std::clamp<int64_t>(wideWidth, -1, INT32_MAX));
        const int height = static_cast<int>(std::clamp<int64_t>(wideHeight, -1, INT32_MAX));
        // The header alone decides the pixel array's size: check it before the array is made.
        if (const std::string problem = imageSizeProblem(width, height); !problem.empty())
            errorLog << "Can't use lightmap: " << path << " (" << problem << ")" << std::endl;
        Imf::Array2D<Imf::Rgba> pixels(height, width);
        // The frame buffer's origin is pixel (0, 0) of the file's coordinates, so that the data
        // window's first pixel lands at the start of the array.
        in.setFrameBuffer(&pixels[0][0] - window.min.x - static_cast<ptrdiff_t>(window.min.y) * width, 1,
                          static_cast<size_t>(width));
        in.readPixels(window.min.y, window.max.y);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT, &pixels[0][0]);
    } catch (const std::exception& e) {
        // The library's messages name the file; others (out of memory) do not.
        const std::string what = e.what();
        errorLog << what;
        if (what.find(path) == std::string::npos)
            errorLog << " (" << path << ")";
        errorLog << std::endl;
    }
}

const unsigned char* bytesOf(const std::string& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// Multiplies the colour of an RGBA image by a one-channel mask of the same size and takes the
// mask as alpha: (c · a) div 255, rounded down.
void applyAlphaMask(std::vector<unsigned char>& rgba, int width, int height, const std::string& maskPath)
{
    const DataFile file = readDataFile(maskPath, kMaxImageFileBytes);
    if (file.missing)
        return;  // no mask: the image stays opaque
    if (!file.problem.empty())
        errorLog << "Can't open alpha image: " << maskPath << " (" << file.problem << ")" << std::endl;
    const int size = static_cast<int>(file.bytes.size());
    int maskWidth = 0, maskHeight = 0, channels = 0;
    // The header first: a mask of another size is refused before its pixels are decoded.
    if (!stbi_info_from_memory(bytesOf(file.bytes), size, &maskWidth, &maskHeight, &channels))
        errorLog << "Can't decode alpha image: " << maskPath << " (" << stbi_failure_reason() << ")" << std::endl;
    if (maskWidth != width || maskHeight != height)
        errorLog << "Wrong alpha image dimensions: " << maskPath << " is " << maskWidth << "x" << maskHeight
                 << ", its image " << width << "x" << height << std::endl;
    unsigned char* mask = stbi_load_from_memory(bytesOf(file.bytes), size, &maskWidth, &maskHeight, &channels, 1);
    if (!mask)
        errorLog << "Can't decode alpha image: " << maskPath << " (" << stbi_failure_reason() << ")" << std::endl;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        const unsigned a = mask[i];
        for (size_t k = 0; k < 3; ++k)
            rgba[4 * i + k] = static_cast<unsigned char>(rgba[4 * i + k] * a / 255u);
        rgba[4 * i + 3] = static_cast<unsigned char>(a);
    }
    stbi_image_free(mask);
}

// Whether a libjpeg warning says the image data ended before the picture did: "Premature end of
// JPEG file" (the file ends) or "Corrupt JPEG data: premature end of data segment" (a scan ends).
bool jpegDataMissing(const std::string& warning)
{
    return warning.find("Premature end of JPEG file") != std::string::npos ||
           warning.find("premature end of data segment") != std::string::npos;
}

// 8-bit RGBA colour texture from "textures/<name>.jpg" with its optional mask.
void loadJpeg(const std::string& textureName)
{
    const std::string path = "textures/" + textureName + ".jpg";
    const DataFile file = readDataFile(path, kMaxImageFileBytes);
    if (file.missing)
        errorLog << "Can't open texture image: " << path << std::endl;
    if (!file.problem.empty())
        errorLog << "Can't open texture image: " << path << " (" << file.problem << ")" << std::endl;
    if (file.bytes.empty())
        errorLog << "Can't decode texture image: " << path << " (the file is empty)" << std::endl;

    tjhandle decompressor = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const auto size = static_cast<unsigned long>(file.bytes.size());
    const unsigned char* jpeg = bytesOf(file.bytes);
    // A warning here (stray bytes between markers) still gives the size; the decoding below meets
    // it again and says it once.
    if (tjDecompressHeader3(decompressor, jpeg, size, &width, &height, &subsampling, &colourspace) != 0 &&
        (tjGetErrorCode(decompressor) != TJERR_WARNING || width <= 0 || height <= 0))
        errorLog << "Can't decode texture image: " << path << " (" << tjGetErrorStr2(decompressor) << ")" << std::endl;
    // A few hundred bytes may declare gigapixels: the size is checked before the buffer is made.
    if (const std::string problem = imageSizeProblem(width, height); !problem.empty())
        errorLog << "Can't use texture image: " << path << " (" << problem << ")" << std::endl;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (tjDecompress2(decompressor, jpeg, size, rgba.data(), width, 0, height, TJPF_RGBA, 0) != 0) {
        const std::string message = tjGetErrorStr2(decompressor);
        // libjpeg carries on past damage with a warning and fills what it could not decode with
        // grey. Data that ends early - the file cut short, or a scan broken off by a marker - leaves
        // part of the picture missing: that, like any error, is fatal. Other warnings (stray bytes
        // between segments) leave the picture whole.
        if (tjGetErrorCode(decompressor) != TJERR_WARNING || jpegDataMissing(message))
            errorLog << "Can't decode texture image: " << path << " (" << message << ")" << std::endl;
        infoLog << "Texture: " << path << " decoded with a warning: " << message << std::endl;
    }
    tjDestroy(decompressor);

    applyAlphaMask(rgba, width, height, "textures/" + textureName + "_alpha.png");
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

}  // namespace

Texture::Texture() : name("empty"), id(kNoTexture), slot(-1) {}

Texture::~Texture()
{
    if (id != kNoTexture)
        glDeleteTextures(1, &id);
}

Texture::Texture(Texture&& other) noexcept : name(std::move(other.name)), id(other.id), slot(other.slot)
{
    other.id = kNoTexture;
}

Texture& Texture::operator=(Texture&& other) noexcept
{
    if (this == &other)
        return *this;
    if (id != kNoTexture)
        glDeleteTextures(1, &id);
    name = std::move(other.name);
    id = other.id;
    slot = other.slot;
    other.id = kNoTexture;
    return *this;
}

void Texture::load(const std::string& textureName, int textureSlot, bool nearest, bool clamp)
{
    name = textureName;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    if (name.find("exr") != std::string::npos)
        loadExr(name);
    else
        loadJpeg(name);

    if (nearest) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    // The clamp option asked for the legacy GL_CLAMP wrap mode, which a core-profile context
    // refuses; the wrap modes keep their defaults either way, so no call is made.
    (void)clamp;
    glBindTexture(GL_TEXTURE_2D, 0);
    slot = textureSlot;
    infoLog << "Texture: " << name << " loaded successfully" << std::endl;
}

void destroyTextureRange(Texture* first, Texture* end)
{
    for (Texture* t = first; t != end; ++t) {
        if (t->id != kNoTexture)
            glDeleteTextures(1, &t->id);
        t->id = kNoTexture;
    }
}
