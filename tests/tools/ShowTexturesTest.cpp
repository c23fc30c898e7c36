#include <gtest/gtest.h>

#include <ImfRgbaFile.h>
#include <stb_image.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string runDir()
{
    const char* dir = std::getenv("TARVEX_RUN_DIR");
    return dir ? dir : "";
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<unsigned char> bytes(in ? static_cast<size_t>(in.tellg()) : 0, 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

struct Size {
    int width = 0;
    int height = 0;
};

// Decodes a JPEG completely, as the show does at set-up; {0, 0} when it cannot.
Size decodeJpeg(const std::string& path)
{
    std::vector<unsigned char> bytes = readFile(path);
    if (bytes.empty())
        return {};
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, cs = 0;
    Size size;
    if (tjDecompressHeader3(h, bytes.data(), bytes.size(), &w, &hgt, &sub, &cs) == 0) {
        std::vector<unsigned char> rgba(size_t(w) * hgt * 4);
        if (tjDecompress2(h, bytes.data(), bytes.size(), rgba.data(), w, 0, hgt, TJPF_RGBA, 0) == 0)
            size = {w, hgt};
    }
    tjDestroy(h);
    return size;
}

}  // namespace

TEST(ShowTextures, EveryFixedNameDecodesWithMatchingMasks)
{
    struct Case {
        const char* name;
        bool mask;  // the show draws it premultiplied by its mask
    };
    const Case cases[] = {{"particle", true}, {"spark", true}, {"sprite", true}, {"perlin", false},
                          {"c1", false}, {"c2", false}, {"c3", false}, {"g1", false}, {"g2", false},
                          {"g3", false}, {"m1", false}, {"m2", false}, {"m3", false}, {"mi1", false},
                          {"mi2", false}, {"mi3", false}, {"overlays/mask0", true}, {"overlays/mask1", true},
                          {"overlays/test0", false}, {"overlays/partFive0", false}};
    for (const Case& c : cases) {
        std::string base = runDir() + "/textures/" + c.name;
        Size size = decodeJpeg(base + ".jpg");
        EXPECT_GT(size.width, 0) << c.name;
        int w = 0, h = 0, channels = 0;
        unsigned char* mask = stbi_load((base + "_alpha.png").c_str(), &w, &h, &channels, 1);
        EXPECT_EQ(mask != nullptr, c.mask) << c.name;
        if (mask) {
            EXPECT_EQ(w, size.width) << c.name;
            EXPECT_EQ(h, size.height) << c.name;
            stbi_image_free(mask);
        }
    }
    // Overlay frames fill the screen.
    Size frame = decodeJpeg(runDir() + "/textures/overlays/partFive0.jpg");
    EXPECT_EQ(frame.width, 1280);
    EXPECT_EQ(frame.height, 720);
}

TEST(ShowTextures, LookUpStripIsAGentleGradeOfTheIdentityCube)
{
    int w = 0, h = 0, channels = 0;
    unsigned char* strip = stbi_load((runDir() + "/textures/color_lut_one.png").c_str(), &w, &h, &channels, 3);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 16);
    EXPECT_GE(channels, 3);
    // Voxel (x, y, z) sits at column 16z + x of row y: red along x, green down, blue by slice.
    double worst = 0.0;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const unsigned char* p = strip + (size_t(y) * 256 + 16 * z + x) * 3;
                int identity[3] = {x * 17, y * 17, z * 17};
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs(double(p[c]) - identity[c]));
            }
    EXPECT_LT(worst, 40.0);
    // Dark greys lean teal (blue above red), bright greys warm (red above blue).
    const unsigned char* dark = strip + (size_t(3) * 256 + 16 * 3 + 3) * 3;
    const unsigned char* bright = strip + (size_t(13) * 256 + 16 * 13 + 13) * 3;
    EXPECT_GT(dark[2], dark[0]);
    EXPECT_GT(bright[0], bright[2]);
    stbi_image_free(strip);
}

TEST(ShowTextures, LightmapsAreHalfFloatExrWithLight)
{
    // Lit windows, lamps and glow go past white; the finale's robot and plaza stay under it, so
    // its night reads dark with the ring and the windows as its lights.
    struct Case {
        const char* name;
        bool pastWhite;
    };
    for (Case c : {Case{"city_windows.exr", true}, Case{"city_ground.exr", true}, Case{"finale_ring.exr", true},
                   Case{"finale_tower.exr", true}, Case{"finale_glow.exr", true}, Case{"finale_robot.exr", false},
                   Case{"finale_ground.exr", false}}) {
        const std::string name = c.name;
        Imf::RgbaInputFile file((runDir() + "/textures/lightmaps/" + name).c_str());
        Imath::Box2i window = file.dataWindow();
        int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
        std::vector<Imf::Rgba> pixels(size_t(width) * height);
        file.setFrameBuffer(pixels.data() - window.min.x - window.min.y * width, 1, size_t(width));
        file.readPixels(window.min.y, window.max.y);
        float brightest = 0.0f;
        for (const Imf::Rgba& p : pixels)
            brightest = std::max(brightest, float(p.r));
        EXPECT_EQ(brightest > 1.0f, c.pastWhite) << name << " brightest " << brightest;
        EXPECT_GT(brightest, 0.3f) << name;  // and none is unlit
    }
}
