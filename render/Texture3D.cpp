/*
 * Turns a 256x16 image strip into a 16x16x16 RGB look-up texture. The file is read through
 * DataFile and its header size-checked, then stb_image decodes it. The first three channels of
 * each 16x16 square are copied in slice order and uploaded with clamped edges and linear
 * filtering.
 */
#include "render/Texture3D.h"

#include "core/DataFile.h"
#include "core/Log.h"
#include "render/ImageLimits.h"

#include <GL/glew.h>
#include <stb_image.h>

#include <vector>

void Texture3D::load(Texture3D& texture, const std::string& fileName)
{
    const std::string path = "textures/" + fileName;
    const DataFile file = readDataFile(path, kMaxImageFileBytes);
    if (file.missing)
        errorLog << "Unable to load Texture3D: " << path << " from disk" << std::endl;
    if (!file.problem.empty())
        errorLog << "Unable to load Texture3D: " << path << " from disk (" << file.problem << ")" << std::endl;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.bytes.data());
    const int size = static_cast<int>(file.bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header first: the strip is refused before a size it declares is allocated.
    if (stbi_info_from_memory(bytes, size, &width, &height, &channels)) {
        if (const std::string problem = imageSizeProblem(width, height); !problem.empty())
            errorLog << "Unable to use Texture3D: " << path << " (" << problem << ")" << std::endl;
    }
    // Channel count 0 keeps the file's own channels, so channels is the per-pixel stride used
    // below.
    unsigned char* image = stbi_load_from_memory(bytes, size, &width, &height, &channels, 0);
    if (!image)
        errorLog << "Unable to decode Texture3D: " << path << " (" << stbi_failure_reason() << ")" << std::endl;
    // Only the first 256 columns and 16 rows are read, so a larger strip passes and its extra
    // pixels are ignored.
    if (width < 256 || height < 16 || channels < 3) {
        stbi_image_free(image);
        errorLog << "Unable to use Texture3D: " << path << " is " << width << "x" << height << " with " << channels
                 << " channels; a look-up strip needs 256x16 with at least 3" << std::endl;
    }

    constexpr int kSize = 16;
    std::vector<unsigned char> voxels(kSize * kSize * kSize * 3);
    size_t out = 0;
    for (int z = 0; z < kSize; ++z)
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Voxel (x, y, z) reads pixel (16z + x, y); for z = 2, y = 3, x = 5 in a 256-wide
                // RGB strip that is (3·256 + 37)·3 = 2415.
                const size_t pixel = (static_cast<size_t>(y) * static_cast<size_t>(width) +
                                      static_cast<size_t>(kSize * z + x)) * static_cast<size_t>(channels);
                for (int c = 0; c < 3; ++c)
                    voxels[out++] = image[pixel + static_cast<size_t>(c)];
            }
    stbi_image_free(image);

    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &texture.id);
    glBindTexture(GL_TEXTURE_3D, texture.id);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Voxels were written x fastest, then y, then z, the order glTexImage3D reads them in.
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGB8, kSize, kSize, kSize, 0, GL_RGB, GL_UNSIGNED_BYTE, voxels.data());
    glGenerateMipmap(GL_TEXTURE_3D);
}
