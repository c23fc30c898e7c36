/*
 * Checks the 2D Texture and the Texture3D loaders against a live GL context. Each test writes
 * image files under textures/: JPEG pictures with an optional <name>_alpha.png mask, EXR lightmaps
 * under textures/lightmaps/, and 256x16 PNG look-up strips. It then loads them and reads the GL
 * texture back to compare pixels. Load problems are expected to end the process with a message
 * naming the file, which the fatal checks compare with the expected text. The last tests cover how
 * a Texture's GL name moves between objects and when it is deleted.
 */
#include "render/Texture.h"
#include "render/Texture3D.h"

#include "JpegHeader.h"
#include "RenderGlFixture.h"

#include <ImfRgbaFile.h>
#include <stb_image_write.h>

#include <functional>
#include <type_traits>

using rendertest::RenderGlTest;
using rendertest::readTexture2D;
using rendertest::textureLevelParameter;
using rendertest::writeFile;

namespace {

// A 16x16 colour gradient as a JPEG file.
void writeJpeg(const std::string& path, int width = 16, int height = 16)
{
    // Channel values are cast to bytes, so they wrap above 255. At 16x16 the top red is 200 + 15 *
    // 3 = 245 and the top green is 100 + 15 * 8 = 220, but at 64x64 red reaches 389 and wraps to
    // 133.
    std::vector<unsigned char> rgb(static_cast<size_t>(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[static_cast<size_t>((y * width + x) * 3)];
            p[0] = static_cast<unsigned char>(200 + x * 3);
            p[1] = static_cast<unsigned char>(100 + y * 8);
            p[2] = static_cast<unsigned char>(50 + x * 2 + y);
        }
    const std::string jpeg = testsupport::encodeJpeg(rgb.data(), width, height, 95);
    // An ASSERT here returns only from this helper, so the calling test carries on.
    ASSERT_FALSE(jpeg.empty());
    writeFile(path, jpeg);
}

// A one-channel PNG whose pixel i holds value(i).
template <typename F>
void writeMask(const std::string& path, int width, int height, F value)
{
    std::vector<unsigned char> grey(static_cast<size_t>(width * height));
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>(value(i));
    // stbi_write_png does not create folders, so the parent directory is made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 1, grey.data(), width), 0);
}

// A small PNG whose header claims width x height pixels.
void writePngDeclaring(const std::string& path, int width, int height)
{
    // A real 16x16 grey PNG is written first, so only the header's size fields differ from a valid
    // file.
    writeMask(path, 16, 16, [](size_t) { return 7; });
    std::string png = rendertest::readFile(path);
    // The IHDR chunk's width and height, big-endian, right after the signature and chunk head.
    for (int i = 0; i < 4; ++i) {
        // Byte i holds the value shifted right by 24 - 8i, truncated to eight bits: 20000 gives 0,
        // 0, 78, 32.
        png[static_cast<size_t>(16 + i)] = static_cast<char>(static_cast<unsigned>(width) >> (24 - 8 * i));
        png[static_cast<size_t>(20 + i)] = static_cast<char>(static_cast<unsigned>(height) >> (24 - 8 * i));
    }
    writeFile(path, png);
}

}  // namespace

using TextureTest = RenderGlTest;

TEST_F(TextureTest, JpegWithoutMaskIsOpaque)
{
    writeJpeg("textures/particle.jpg");
    Texture texture;
    // A default Texture holds no GL texture, no slot and the name "empty".
    EXPECT_EQ(texture.name, "empty");
    EXPECT_EQ(texture.id, kNoTexture);
    EXPECT_EQ(texture.slot, -1);
    // The second argument becomes slot.
    texture.load("particle", 2, false, false);
    EXPECT_EQ(texture.name, "particle");
    EXPECT_EQ(texture.slot, 2);
    EXPECT_EQ(logText(), "Texture: particle loaded successfully\n");
    EXPECT_EQ(textureLevelParameter(texture.id, GL_TEXTURE_WIDTH), 16);
    const std::vector<unsigned char> pixels = readTexture2D(texture.id, 16, 16);
    // With no particle_alpha.png mask, every alpha is 255.
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(pixels[4 * i + 3], 255) << i;
    // Top row first: pixel (15, 0) is the reddest of the first row, row 15 the greenest.
    EXPECT_NEAR(pixels[4 * 15 + 0], 245, 4);
    // JPEG is lossy, so the gradient's 245 and 220 are allowed a difference of 4.
    EXPECT_NEAR(pixels[4 * (15 * 16) + 1], 220, 4);
    GLint minFilter = 0;
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // The texture is filtered with mipmaps.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A decoder warning that leaves the picture whole loads it, with a line naming the file and the
// warning; one that means image data is missing (libjpeg fills it with grey) ends the start.
TEST_F(TextureTest, JpegWarningsLoadUnlessImageDataIsMissing)
{
    // 64x64: half the file lies well inside its one scan.
    writeJpeg("textures/clean.jpg", 64, 64);
    // Every damaged file below is cut or patched from this one.
    const std::string clean = rendertest::readFile("textures/clean.jpg");
    // The file ends in these two bytes, which noend drops.
    ASSERT_EQ(clean.substr(clean.size() - 2), "\xff\xd9");
    const size_t tables = clean.find("\xff\xdb");  // the first quantisation table
    ASSERT_NE(tables, std::string::npos);
    std::string brokenScan = clean;
    brokenScan.replace(clean.size() / 2, 2, "\xff\xd3");  // a restart marker inside the scan
    // Five stray bytes go just before the first table; the decoder warns yet loses no picture
    // data.
    writeFile("textures/stray.jpg", clean.substr(0, tables) + std::string(5, '\x11') + clean.substr(tables));
    // Cut mid-scan, so the rest of the picture is absent.
    writeFile("textures/half.jpg", clean.substr(0, clean.size() / 2));
    writeFile("textures/noend.jpg", clean.substr(0, clean.size() - 2));
    writeFile("textures/scan.jpg", brokenScan);

    Texture reference;
    reference.load("clean", 0, true, false);
    Texture stray;
    restartLog();
    stray.load("stray", 0, true, false);
    // The warning line names the file and the decoder's text, and the usual success line follows.
    EXPECT_EQ(logText(), "Texture: textures/stray.jpg decoded with a warning: Corrupt JPEG data: 5 extraneous bytes "
                         "before marker 0xdb\nTexture: stray loaded successfully\n");
    // The pixels match the clean file, so the warning changed nothing.
    EXPECT_EQ(readTexture2D(stray.id, 64, 64), readTexture2D(reference.id, 64, 64));

    const struct {
        const char* name;
        const char* warning;
    } missing[] = {
        {"half", "Premature end of JPEG file"},
        {"noend", "Premature end of JPEG file"},
        {"scan", "Corrupt JPEG data: premature end of data segment"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.name);
        // Each case is fatal, with the decoder's warning in parentheses.
        EXPECT_FATAL(Texture().load(c.name, 0, false, false),
                     std::string("Can't decode texture image: textures/") + c.name + ".jpg (" + c.warning + ")");
    }
}

TEST_F(TextureTest, MaskPremultipliesWithExactIntegerDivision)
{
    // The same image with and without a mask of every value 0..255: each masked colour is the
    // unmasked one times the mask value, divided by 255 and rounded down.
    writeJpeg("textures/plain.jpg");
    std::filesystem::copy_file("textures/plain.jpg", "textures/masked.jpg");
    // Pixel i gets mask 255 - i, so the 256 pixels cover every mask value once, from 255 down to
    // 0.
    writeMask("textures/masked_alpha.png", 16, 16, [](size_t i) { return 255 - i; });
    Texture plain;
    plain.load("plain", 0, true, false);
    Texture masked;
    masked.load("masked", 0, true, false);
    const std::vector<unsigned char> p = readTexture2D(plain.id, 16, 16);
    const std::vector<unsigned char> m = readTexture2D(masked.id, 16, 16);
    for (size_t i = 0; i < 256; ++i) {
        const unsigned a = static_cast<unsigned>(255 - i);
        // The mask value becomes the alpha channel.
        ASSERT_EQ(m[4 * i + 3], a);
        // Integer division rounds down: colour 245 under mask 1 gives 0, where rounding would give
        // 1.
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(m[4 * i + c], p[4 * i + c] * a / 255) << "pixel " << i << " channel " << c;
    }
    // The worked values: (200, 100, 50) under 128 is (100, 50, 25); 255 keeps it; 0 clears it.
    EXPECT_EQ(200u * 128 / 255, 100u);
    EXPECT_EQ(50u * 128 / 255, 25u);
}

TEST_F(TextureTest, FailuresEndTheProcessWithTheirMessages)
{
    writeJpeg("textures/wide.jpg");
    // A 15x16 mask against a 16x16 picture.
    writeMask("textures/wide_alpha.png", 15, 16, [](size_t) { return 9; });
    writeFile("textures/broken.jpg", "not a jpeg at all");
    writeJpeg("textures/badmask.jpg");
    writeFile("textures/badmask_alpha.png", "not a png");
    // Both sizes are named in the message.
    EXPECT_FATAL(Texture().load("wide", 0, false, false),
                 "Wrong alpha image dimensions: textures/wide_alpha.png is 15x16, its image 16x16");
    // No nothing.jpg exists, so opening fails.
    EXPECT_FATAL(Texture().load("nothing", 0, false, false), "Can't open texture image: textures/nothing.jpg");
    // Only the start is fixed; the decoder's own reason follows in parentheses.
    EXPECT_FATAL_STARTING(Texture().load("broken", 0, false, false), "Can't decode texture image: textures/broken.jpg (");
    EXPECT_FATAL_STARTING(Texture().load("badmask", 0, false, false),
                          "Can't decode alpha image: textures/badmask_alpha.png (");
    // A name ending in .exr is looked up under textures/lightmaps/ as it stands, and the message
    // is the EXR reader's own.
    EXPECT_FATAL_STARTING(Texture().load("none.exr", 0, false, false), "Cannot read image file \"textures/lightmaps/none.exr\". No such file or directory.");
}

// What is given in place of an image is checked before anything is decoded or allocated: a
// directory, an empty file, and headers that declare more pixels than any texture may have.
TEST_F(TextureTest, DamagedFilesAreRefusedNamingTheFile)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The common tail of every too-large message, built from this GL's own limit.
    const std::string limit = "; the largest texture here is " + std::to_string(largest) + "x" + std::to_string(largest) + ")";
    std::filesystem::create_directories("textures/dir.jpg");
    writeFile("textures/zero.jpg", "");
    writeFile("textures/huge.jpg", testsupport::jpegDeclaring(65500, 65500));
    // Under 1000 bytes, so the refusal comes from the declared size, not from the data.
    ASSERT_LT(rendertest::readFile("textures/huge.jpg").size(), 1000u);
    writeJpeg("textures/dirmask.jpg");
    std::filesystem::create_directories("textures/dirmask_alpha.png");
    writeJpeg("textures/hugemask.jpg");
    // The mask's header claims 20000x20000; it is refused by comparison with its 16x16 picture.
    writePngDeclaring("textures/hugemask_alpha.png", 20000, 20000);
    std::filesystem::create_directories("textures/lightmaps/dir.exr");
    {
        // Only the header and the line offsets are written: a reader sizing from it would want 3 GiB.
        Imf::RgbaOutputFile file("textures/lightmaps/huge.exr", 20000, 20000, Imf::WRITE_RGBA);
    }
    // The scope above closes the EXR file, which writes its header with no pixels.
    std::filesystem::create_directories("textures/dirlut.png");
    // The expected message reports this strip against the GL size limit rather than against the
    // strip shape.
    writePngDeclaring("textures/hugelut.png", 40000, 16);

    Texture3D lut{0};
    const struct {
        std::function<void()> load;
        std::string message;
    } cases[] = {
        {[] { Texture().load("dir", 0, false, false); }, "Can't open texture image: textures/dir.jpg (is a directory)"},
        {[] { Texture().load("zero", 0, false, false); }, "Can't decode texture image: textures/zero.jpg (the file is empty)"},
        {[] { Texture().load("huge", 0, false, false); },
         "Can't use texture image: textures/huge.jpg (65500x65500 pixels" + limit},
        {[] { Texture().load("dirmask", 0, false, false); },
         "Can't open alpha image: textures/dirmask_alpha.png (is a directory)"},
        {[] { Texture().load("hugemask", 0, false, false); },
         "Wrong alpha image dimensions: textures/hugemask_alpha.png is 20000x20000, its image 16x16"},
        {[] { Texture().load("dir.exr", 0, false, false); }, "Can't open lightmap: textures/lightmaps/dir.exr (is a directory)"},
        {[] { Texture().load("huge.exr", 0, false, false); },
         "Can't use lightmap: textures/lightmaps/huge.exr (20000x20000 pixels" + limit},
        {[&] { Texture3D::load(lut, "dirlut.png"); }, "Unable to load Texture3D: textures/dirlut.png from disk (is a directory)"},
        {[&] { Texture3D::load(lut, "hugelut.png"); }, "Unable to use Texture3D: textures/hugelut.png (40000x16 pixels" + limit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each load must end the process with its own message.
        EXPECT_FATAL(c.load(), c.message);
    }
}

TEST_F(TextureTest, ExrLightmapFromItsDataWindow)
{
    // A 4x3 data window at (3, 5) inside a 10x10 display window; pixel (x, y) of the window holds
    // (x, y, 0.5, 1) counted from the window's corner. "texrock" names an EXR file too.
    const Imath::Box2i display(Imath::V2i(0, 0), Imath::V2i(9, 9));
    // Corners are inclusive: (3, 5) to (6, 7) is 4 columns by 3 rows.
    const Imath::Box2i window(Imath::V2i(3, 5), Imath::V2i(6, 7));
    std::vector<Imf::Rgba> pixels(12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[static_cast<size_t>(y * 4 + x)] = Imf::Rgba(static_cast<float>(x), static_cast<float>(y), 0.5f, 1.0f);
    std::filesystem::create_directories("textures/lightmaps");
    {
        Imf::RgbaOutputFile file("textures/lightmaps/texrock", display, window, Imf::WRITE_RGBA);
        // OpenEXR addresses pixel (x, y) at base + x + 4y in display coordinates, so the base is
        // moved back by 3 + 5 * 4. Pixel (3, 5) then lands on pixels[0] and (6, 7) on pixels[11].
        file.setFrameBuffer(pixels.data() - 3 - 5 * 4, 1, 4);
        // Writes the window's three scan lines.
        file.writePixels(3);
    }
    Texture texture;
    texture.load("texrock", 0, false, false);
    // The texture takes the data window's size, not the 10x10 display window.
    EXPECT_EQ(textureLevelParameter(texture.id, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(textureLevelParameter(texture.id, GL_TEXTURE_HEIGHT), 3);
    // Stored as half floats.
    EXPECT_EQ(textureLevelParameter(texture.id, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
    std::vector<float> read(48);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, read.data());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const float* p = &read[static_cast<size_t>((y * 4 + x) * 4)];
            // Values count from the window's corner, so the window's offset in the display does
            // not shift them.
            EXPECT_EQ(p[0], static_cast<float>(x));
            EXPECT_EQ(p[1], static_cast<float>(y));
            EXPECT_EQ(p[2], 0.5f);
        }
    EXPECT_EQ(logText(), "Texture: texrock loaded successfully\n");
}

// A lightmap cut short, in its pixels or in its header, ends the start naming the file.
TEST_F(TextureTest, ExrCutShortIsFatalNamingTheFile)
{
    std::vector<Imf::Rgba> pixels(64 * 64, Imf::Rgba(0.25f, 0.5f, 0.75f, 1.0f));
    std::filesystem::create_directories("textures/lightmaps");
    {
        // No compression, so cutting the file in half cuts into the pixel data.
        Imf::RgbaOutputFile file("textures/lightmaps/whole.exr", 64, 64, Imf::WRITE_RGBA, 1.0f, Imath::V2f(0, 0), 1.0f,
                                 Imf::INCREASING_Y, Imf::NO_COMPRESSION);
        file.setFrameBuffer(pixels.data(), 1, 64);
        file.writePixels(64);
    }
    const std::string whole = rendertest::readFile("textures/lightmaps/whole.exr");
    writeFile("textures/lightmaps/half.exr", whole.substr(0, whole.size() / 2));
    // Forty bytes end inside the header.
    writeFile("textures/lightmaps/head.exr", whole.substr(0, 40));
    // Only the start is fixed; the reader adds its own detail.
    EXPECT_FATAL_STARTING(Texture().load("half.exr", 0, false, false),
                          "Error reading pixel data from image file \"textures/lightmaps/half.exr\". Early end of file");
    EXPECT_FATAL(Texture().load("head.exr", 0, false, false),
                 "Cannot read image file \"textures/lightmaps/head.exr\". Early end of file: read 2 out of 4 requested bytes.");
}

TEST_F(TextureTest, OwnershipMovesAndIsNeverShared)
{
    // Only moves compile, so one GL name never has two owners.
    static_assert(!std::is_copy_constructible_v<Texture> && !std::is_copy_assignable_v<Texture>);
    writeJpeg("textures/own.jpg");
    GLuint id = 0;
    {
        std::vector<Texture> textures(1);
        textures[0].load("own", 0, false, false);
        id = textures[0].id;
        // A moved-from Texture holds kNoTexture, so its destructor deletes nothing.
        Texture moved(std::move(textures[0]));
        EXPECT_EQ(textures[0].id, kNoTexture);
        EXPECT_EQ(moved.id, id);
        Texture assigned;
        assigned = std::move(moved);
        EXPECT_EQ(moved.id, kNoTexture);
        // assigned now owns the GL texture, so it still exists.
        EXPECT_TRUE(glIsTexture(id));
    }
    // Leaving the scope destroyed assigned, which deleted the texture.
    EXPECT_FALSE(glIsTexture(id));

    Texture a, b;
    writeJpeg("textures/other.jpg");
    a.load("own", 0, false, false);
    b.load("other", 0, false, false);
    const GLuint ids[2] = {a.id, b.id};
    Texture range[2];
    range[0] = std::move(a);
    range[1] = std::move(b);
    // Deletes the GL textures of both elements in [range, range + 2), and range[0] holds
    // kNoTexture afterwards.
    destroyTextureRange(range, range + 2);
    EXPECT_EQ(range[0].id, kNoTexture);
    EXPECT_FALSE(glIsTexture(ids[0]));
    EXPECT_FALSE(glIsTexture(ids[1]));
}

TEST_F(TextureTest, LookupStripVoxels)
{
    std::vector<unsigned char> strip(256 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int column = 0; column < 256; ++column) {
            unsigned char* p = &strip[static_cast<size_t>((y * 256 + column) * 4)];
            // The strip is 16 tiles of 16x16 side by side: column % 16 is x, the row is y, and
            // column / 16 is the tile, which becomes z. Column 37 in row 2 is voxel (5, 2, 2),
            // with values (80, 32, 32).
            p[0] = static_cast<unsigned char>((column % 16) * 16);
            p[1] = static_cast<unsigned char>(y * 16);
            p[2] = static_cast<unsigned char>((column / 16) * 16);
            // Alpha is not part of the RGB voxels read back.
            p[3] = 77;
        }
    std::filesystem::create_directories("textures");
    ASSERT_NE(stbi_write_png("textures/lut.png", 256, 16, 4, strip.data(), 256 * 4), 0);
    Texture3D lut{0};
    Texture3D::load(lut, "lut.png");
    std::vector<unsigned char> voxels(16 * 16 * 16 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads whatever is bound to GL_TEXTURE_3D, which the check below shows to be lut.
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGB, GL_UNSIGNED_BYTE, voxels.data());
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const unsigned char* v = &voxels[static_cast<size_t>(((z * 16 + y) * 16 + x) * 3)];
                ASSERT_EQ(v[0], x * 16);
                ASSERT_EQ(v[1], y * 16);
                ASSERT_EQ(v[2], z * 16);
            }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), lut.id);

    // One row short, then a single channel, then not a PNG at all.
    ASSERT_NE(stbi_write_png("textures/short.png", 256, 15, 4, strip.data(), 256 * 4), 0);
    ASSERT_NE(stbi_write_png("textures/grey.png", 256, 16, 1, strip.data(), 256), 0);
    writeFile("textures/junk.png", "junk");
    Texture3D t{0};
    EXPECT_FATAL(Texture3D::load(t, "none.png"), "Unable to load Texture3D: textures/none.png from disk");
    EXPECT_FATAL_STARTING(Texture3D::load(t, "junk.png"), "Unable to decode Texture3D: textures/junk.png (");
    // The shape is checked after decoding, and the message names the size and channel count found.
    EXPECT_FATAL(Texture3D::load(t, "short.png"),
                 "Unable to use Texture3D: textures/short.png is 256x15 with 4 channels; a look-up strip needs 256x16 with at least 3");
    EXPECT_FATAL(Texture3D::load(t, "grey.png"),
                 "Unable to use Texture3D: textures/grey.png is 256x16 with 1 channels; a look-up strip needs 256x16 with at least 3");
}
