// The real show with the generated content: the launcher driven with xdotool, the timeline played
// from the start to its "Part" 7 row, a screenshot of part five checked against the picture as the
// program should draw it (tone-mapped, graded through the look-up strip, under the mask), and what
// the run leaves behind (its log and the meshes' material files). And Escape tapped during part two.
//
// For CI time the run folder is a copy of the generated one with a shortened timeline: parts one
// to four get half a bar each, part five six bars with its picture fully shown and neutral, part
// six half a bar, then 7. Everything else (music, exposure, mask tracks, textures, shaders,
// kernels) is the generated content as it is.

#include "ProgramRun.h"

#include "core/timeline/SyncDevice.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kLauncher = "--class Tarvex";
const char* const kShowWindow = "--name '^GLFW Window$'";
constexpr double kRowsPerSecond = 21.333333333333332;

// The shortened timeline: part p from kStart[p - 1]; 7 at the end.
constexpr int kPartFiveRow = 64;
constexpr int kPartSixRow = 256;
constexpr int kEndRow = 272;

fs::path runDir()
{
    const char* dir = std::getenv("TARVEX_RUN_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// An 8-bit RGBA image, rows top first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // 0..255

    const float* at(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &rgba[static_cast<size_t>((y * width + x) * 4)];
    }
    // Bilinear sample at image coordinates u, v in 0..1 (v down), clamped at the borders.
    std::array<float, 4> sample(float u, float v) const
    {
        const float x = u * static_cast<float>(width) - 0.5f;
        const float y = v * static_cast<float>(height) - 0.5f;
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(x0);
        const float fy = y - static_cast<float>(y0);
        std::array<float, 4> out{};
        for (int c = 0; c < 4; ++c) {
            const float top = at(x0, y0)[c] * (1 - fx) + at(x0 + 1, y0)[c] * fx;
            const float bottom = at(x0, y0 + 1)[c] * (1 - fx) + at(x0 + 1, y0 + 1)[c] * fx;
            out[static_cast<size_t>(c)] = top * (1 - fy) + bottom * fy;
        }
        return out;
    }
};

std::vector<unsigned char> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A texture as the program loads it: the JPEG, premultiplied by its optional "_alpha.png".
Image loadTexture(const fs::path& jpegPath)
{
    Image image;
    const std::vector<unsigned char> jpeg = readBytes(jpegPath);
    tjhandle handle = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    if (jpeg.empty() || tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &image.width, &image.height, &subsampling,
                                            &colourspace) != 0) {
        tjDestroy(handle);
        ADD_FAILURE() << "cannot read " << jpegPath;
        return {};
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(image.width * image.height * 4));
    tjDecompress2(handle, jpeg.data(), jpeg.size(), rgba.data(), image.width, 0, image.height, TJPF_RGBA, 0);
    tjDestroy(handle);
    fs::path maskPath = jpegPath;
    maskPath.replace_filename(jpegPath.stem().string() + "_alpha.png");
    if (fs::exists(maskPath)) {
        int w = 0, h = 0, n = 0;
        unsigned char* mask = stbi_load(maskPath.c_str(), &w, &h, &n, 1);
        if (mask && w == image.width && h == image.height)
            for (size_t i = 0; i < static_cast<size_t>(w * h); ++i) {
                for (size_t c = 0; c < 3; ++c)
                    rgba[4 * i + c] = static_cast<unsigned char>(rgba[4 * i + c] * mask[i] / 255u);
                rgba[4 * i + 3] = mask[i];
            }
        stbi_image_free(mask);
    }
    image.rgba.assign(rgba.begin(), rgba.end());
    return image;
}

// The 16^3 look-up table of a 256 x 16 strip, trilinear between texel centres as GL samples it.
struct Lut {
    std::vector<unsigned char> strip;  // RGB
    bool ok = false;

    explicit Lut(const fs::path& path)
    {
        int w = 0, h = 0, n = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
        ok = pixels && w == 256 && h == 16;
        if (ok)
            strip.assign(pixels, pixels + 256 * 16 * 3);
        stbi_image_free(pixels);
    }
    float texel(int x, int y, int z, int c) const
    {
        return strip[static_cast<size_t>((y * 256 + z * 16 + x) * 3 + c)];
    }
    // Display colour 0..1 in, 0..255 out.
    std::array<float, 3> apply(const std::array<float, 3>& colour) const
    {
        float p[3], f[3];
        int i0[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = std::clamp(colour[static_cast<size_t>(k)], 0.0f, 1.0f) * 15.0f;
            i0[k] = std::min(static_cast<int>(p[k]), 14);
            f[k] = p[k] - static_cast<float>(i0[k]);
        }
        std::array<float, 3> out{};
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int corner = 0; corner < 8; ++corner) {
                const int dx = corner & 1, dy = (corner >> 1) & 1, dz = (corner >> 2) & 1;
                const float weight = (dx ? f[0] : 1 - f[0]) * (dy ? f[1] : 1 - f[1]) * (dz ? f[2] : 1 - f[2]);
                sum += weight * texel(i0[0] + dx, i0[1] + dy, i0[2] + dz, c);
            }
            out[static_cast<size_t>(c)] = sum;
        }
        return out;
    }
};

// The tone curve of toneMaping.frag with the shared parameters, before the look-up strip.
float toneCurve(float hdr, float exposure)
{
    const float a = 2.5f, b = 0.3f, c = 0.5f, d = 1.5f;
    const float x = std::max(hdr, 0.0f) * std::exp2(exposure);
    return std::pow(std::clamp((x * (a * x + b)) / (x * (a * x + c) + d), 0.0f, 1.0f), 1.0f / 2.2f);
}

// A screenshot of one X window as an RGB image (ImageMagick's import, as a binary PPM).
bool screenshot(const std::string& window, const fs::path& file, Image& image)
{
    const std::string command = "import -window " + window + " -depth 8 ppm:" + file.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    const std::vector<unsigned char> bytes = readBytes(file);
    int w = 0, h = 0, max = 0, consumed = 0;
    if (std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &w, &h, &max, &consumed) != 3 ||
        max != 255)
        return false;
    const size_t start = static_cast<size_t>(consumed) + 1;
    if (bytes.size() < start + static_cast<size_t>(w * h * 3))
        return false;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < static_cast<size_t>(w * h); ++i) {
        for (size_t c = 0; c < 3; ++c)
            image.rgba[4 * i + c] = bytes[start + 3 * i + c];
        image.rgba[4 * i + 3] = 255;
    }
    return true;
}

// Share of grid points whose colour is within tolerance of part five's frame as the program
// should draw it at exposure e.
struct Comparison {
    double matching = 0.0;
    float worst = 0.0f;
};

Comparison compareWithPartFive(const Image& shot, const Image& picture, const Image& mask, const Lut& lut, float exposure)
{
    int total = 0, good = 0;
    Comparison result;
    for (int gy = 0; gy < 24; ++gy)
        for (int gx = 0; gx < 32; ++gx) {
            const int x = (gx * 2 + 1) * shot.width / 64;
            const int y = (gy * 2 + 1) * shot.height / 48;
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(shot.width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(shot.height);
            // The picture into the HDR target: premultiplied over black, neutral correction.
            const std::array<float, 4> p = picture.sample(u, v);
            std::array<float, 3> display{};
            for (size_t c = 0; c < 3; ++c)
                display[c] = toneCurve(p[c] / 255.0f, exposure);
            const std::array<float, 3> graded = lut.apply(display);
            // The mask over the screen.
            const std::array<float, 4> m = mask.sample(u, v);
            const float* s = shot.at(x, y);
            bool ok = true;
            for (size_t c = 0; c < 3; ++c) {
                const float want = m[c] + graded[c] * (1.0f - m[3] / 255.0f);
                const float error = std::fabs(s[c] - want);
                result.worst = std::max(result.worst, error);
                ok = ok && error <= 12.0f;
            }
            good += ok;
            ++total;
        }
    result.matching = static_cast<double>(good) / total;
    return result;
}

std::vector<int> positionsOf(const std::vector<std::string>& expected, const std::vector<std::string>& lines)
{
    std::vector<int> positions;
    size_t next = 0;
    for (const std::string& want : expected) {
        while (next < lines.size() && lines[next].rfind(want, 0) != 0)
            ++next;
        positions.push_back(next < lines.size() ? static_cast<int>(next++) : -1);
    }
    return positions;
}

// Whether the generated content is in the built run folder; a test without it is skipped.
bool haveGeneratedContent()
{
    return fs::exists(runDir() / "textures/overlays/partFive0.jpg") && fs::exists(runDir() / "sync/sync_Part.track");
}

// Gives the run folder the generated timeline and music, which a test then changes.
void copyTimelineAndMusic(ProgramRun& run)
{
    fs::copy(runDir() / "sync", run.dir / "sync", fs::copy_options::recursive);
    fs::copy_file(runDir() / "snd.mp3", run.dir / "snd.mp3");
}

// Starts the program, launches from its launcher with Enter and returns the show's window (empty,
// with a failure added, when either window did not appear).
std::string launchShow(ProgramRun& run)
{
    run.start();
    const std::string dialog = run.findWindow(kLauncher, 20s);
    EXPECT_FALSE(dialog.empty()) << "the launcher did not appear: " << run.standardOutput();
    if (dialog.empty())
        return "";
    EXPECT_EQ(xdotool("windowfocus --sync " + dialog + " key Return"), 0);
    const std::string window = run.findWindow(kShowWindow, 30s);
    EXPECT_FALSE(window.empty()) << "the show's window did not appear: " << run.standardOutput();
    return window;
}

}  // namespace

TEST(ShowTest, PlaysFromTheStartToTheEndRowWithPartFiveUnderTheMask)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    if (std::system("command -v xdotool >/dev/null && command -v import >/dev/null") != 0)
        GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    if (!haveGeneratedContent())
        GTEST_SKIP() << "the generated content is not in " << runDir();

    ProgramRun run("show");
    copyTimelineAndMusic(run);
    writeTrack(run.dir / "sync/sync_Part.track",
               {{0, 1, 0}, {16, 2, 0}, {32, 3, 0}, {48, 4, 0}, {kPartFiveRow, 5, 0}, {kPartSixRow, 6, 0}, {kEndRow, 7, 0}});
    writeTrack(run.dir / "sync/sync_pictureA.track", {{0, 1, 0}});
    writeTrack(run.dir / "sync/sync_pictureoNo.track", {{0, 0, 0}});
    for (const char* name : {"ccR", "ccG", "ccB", "dX", "dY"})
        writeTrack(run.dir / (std::string("sync/sync_picture") + name + ".track"), {{0, 1, 0}});
    for (const char* name : {"mX", "mY"})
        writeTrack(run.dir / (std::string("sync/sync_picture") + name + ".track"), {{0, 0, 0}});

    // The generated exposure is what the main loop writes in part five; it must hold still there.
    SyncDevice device((run.dir / "sync/sync").string());
    const float exposure = device.getTrack("Exposure")->valueAt(kPartFiveRow);
    ASSERT_EQ(device.getTrack("Exposure")->valueAt(kPartSixRow - 1), exposure) << "exposure moves in part five";
    ASSERT_EQ(device.getTrack("foregroundoNo")->valueAt(kPartFiveRow), 0.0f);
    ASSERT_EQ(device.getTrack("foregroundA")->valueAt(kPartFiveRow), 1.0f);

    const Image picture = loadTexture(run.dir / "textures/overlays/partFive0.jpg");
    const Image mask = loadTexture(run.dir / "textures/overlays/mask0.jpg");
    const Lut lut(run.dir / "textures/color_lut_one.png");
    ASSERT_TRUE(lut.ok);
    ASSERT_GT(picture.width, 0);
    ASSERT_GT(mask.width, 0);

    const std::string window = launchShow(run);
    ASSERT_FALSE(window.empty());
    const auto opened = std::chrono::steady_clock::now();

    // Screenshots until one shows part five as it should look, or the show is over. The closest
    // one is kept outside the run folder for a failure to be looked at.
    const fs::path bestShot = fs::temp_directory_path() / ("tarvex-show-" + std::to_string(getpid()) + ".ppm");
    Comparison best;
    Image shot;
    bool seen = false;
    while (run.running() && !seen) {
        if (screenshot(window, run.dir / "shot.ppm", shot)) {
            const Comparison c = compareWithPartFive(shot, picture, mask, lut, exposure);
            if (c.matching > best.matching) {
                best = c;
                fs::copy_file(run.dir / "shot.ppm", bestShot, fs::copy_options::overwrite_existing);
            }
            seen = c.matching >= 0.95;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(seen) << "no screenshot showed part five; the best matched " << best.matching
                      << " of the grid points (worst channel off by " << best.worst << "), kept as " << bestShot;
    if (seen)
        fs::remove(bestShot);

    ASSERT_TRUE(run.wait(60s)) << "the show did not end at its last row";
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput();
    // The music starts after the set-ups, so the end row cannot come sooner than this after the
    // window opened.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    EXPECT_GE(seconds, kEndRow / kRowsPerSecond - 0.05);

    // The start-up lines in order: engine, shared resources, then part five's picture.
    const std::vector<std::string> lines = run.logLines();
    const std::vector<std::string> expected = {
        "Initializing Tarvex Engine v.0.1",
        "Initializing GLFW",
        "Initializing GLEW",
        "OpenGL setup complete, using OpenGL version: ",
        "Initializing FBX SDK",
        "Initializing AntTweakBar",
        "Initializing GNU Rocket",
        "Initializing BASS",
        "Engine initialization complete",
        "Compiling shader: edgesScreenOne",
        "Compiling shader: textureOnly",
        "Compiling shader: celShading",
        "Compiling shader: celShadingLightmap",
        "Compiling shader: diffuse",
        "Compiling shader: zPass",
        "Compiling shader: overlay",
        "Texture: overlays/mask0 loaded successfully",
        "Texture: overlays/mask1 loaded successfully",
        "Texture: overlays/partFive0 loaded successfully",
    };
    const std::vector<int> positions = positionsOf(expected, lines);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_GE(positions[i], 0) << "missing or out of order: " << expected[i];

    // Every mesh the set-ups loaded wrote its material file at exit.
    const auto started = fs::last_write_time(run.dir / "log.txt");
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string prefix = "Loading mesh \"";
        if (lines[i].rfind(prefix, 0) != 0)
            continue;
        std::string name = lines[i].substr(prefix.size(), lines[i].find('"', prefix.size()) - prefix.size());
        if (i + 1 < lines.size() && lines[i + 1] == "Instancing enabled")
            name += "_(1)";
        const fs::path file = run.dir / "materials" / (name + ".material");
        EXPECT_TRUE(fs::exists(file)) << file;
        if (fs::exists(file)) {
            EXPECT_GE(fs::last_write_time(file), started) << file;
        }
    }
    EXPECT_TRUE(fs::exists(run.dir / "materials")) << "the material folder comes with the content";
}

// Escape tapped once (pressed and released at once, as xdotool's key does) while part two plays
// ends the show like a held Escape. The tap comes after the set-ups' last line, so it
// falls in part two's frames, or just before the first one, which reads it as well; the timeline
// itself ends only minutes later.
TEST(ShowTest, EscapeTappedDuringPartTwoEndsTheShow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    if (std::system("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    if (!haveGeneratedContent())
        GTEST_SKIP() << "the generated content is not in " << runDir();

    ProgramRun run("tap");
    copyTimelineAndMusic(run);
    writeTrack(run.dir / "sync/sync_Part.track", {{0, 2, 0}, {6400, 7, 0}});  // part two for five minutes
    const std::string window = launchShow(run);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(run.waitForLogLine("Texture: spark loaded successfully", 60s))
        << "the set-ups did not end: " << run.standardOutput();
    ASSERT_EQ(xdotool("windowfocus --sync " + window + " key Escape"), 0);
    ASSERT_TRUE(run.wait(60s)) << "the tapped Escape did not end the show";
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput();
}
