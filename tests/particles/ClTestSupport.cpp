/*
 * Sets up a working folder for each OpenCL test and the process's one OpenCL context.
 * enterKernelScratch empties and recreates a folder named after the test, under TARVEX_BINARY_DIR
 * or else the system temp folder. It copies every .cl file from TARVEX_RUN_DIR/kernels, or
 * ./kernels, into the folder's kernels/ and changes the working directory into it.
 * enterParticleScratch builds on that, adding the sprite shaders and texture. The working
 * directory belongs to the whole process, so relative paths opened afterwards resolve inside the
 * folder of the last test that entered one.
 */
#include "ClTestSupport.h"

#include "particles/OpenCLContext.h"

#include "TestJpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Passes the w of each input position through as the point's grey level and draws each point 3
// pixels wide.
const char* kSpriteVertex = R"(#version 150
#extension GL_ARB_explicit_attrib_location : require
//<attributes>
layout(location = 0) in vec4 inPos;
//</attributes>
out float brightness;
void main()
{
    gl_Position = vec4(inPos.xyz, 1.0);
    gl_PointSize = 3.0;
    brightness = inPos.w;
}
)";

const char* kSpriteFragment = R"(#version 150
in float brightness;
out vec4 outColor;
void main()
{
    outColor = vec4(brightness, brightness, brightness, 1.0);
}
)";

void writeJpeg(const fs::path& path)
{
    std::vector<unsigned char> pixels(8 * 8 * 3, 200);
    const std::string jpeg = testsupport::encodeJpeg(pixels.data(), 8, 8, 90);
    std::ofstream(path, std::ios::binary).write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
}

}  // namespace

void ensureOclContext()
{
    // done is set before init runs, so if init fails, later calls do not try it again.
    static bool done = false;
    if (done)
        return;
    done = true;
    oclContext.init();
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string enterKernelScratch(const std::string& name)
{
    const char* binaryDir = std::getenv("TARVEX_BINARY_DIR");
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    EXPECT_NE(runDir, nullptr);
    const fs::path dir = fs::path(binaryDir ? binaryDir : fs::temp_directory_path().string()) / "tests" / "particles" /
                         "scratch" / name;
    // The folder is emptied first so that files left by an earlier run cannot carry over.
    fs::remove_all(dir);
    fs::create_directories(dir / "kernels");
    for (const auto& entry : fs::directory_iterator(fs::path(runDir ? runDir : ".") / "kernels"))
        if (entry.path().extension() == ".cl")
            fs::copy_file(entry.path(), dir / "kernels" / entry.path().filename());
    EXPECT_EQ(chdir(dir.c_str()), 0);
    return dir.string();
}

std::string enterParticleScratch(const std::string& name)
{
    const fs::path dir = enterKernelScratch(name);
    fs::create_directories(dir / "shaders");
    fs::create_directories(dir / "textures");
    writeWholeFile((dir / "shaders" / "testSprite.vert").string(), kSpriteVertex);
    writeWholeFile((dir / "shaders" / "testSprite.frag").string(), kSpriteFragment);
    writeJpeg(dir / "textures" / "testSprite.jpg");
    return dir.string();
}
