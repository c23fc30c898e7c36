// The generator's output depends on nothing but its code: a second run writes the same bytes
// as the run the build made into the run folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace

TEST(ContentGenerator, SecondRunWritesTheSameBytesAsTheBuild)
{
    const char* binaryDir = std::getenv("TARVEX_BINARY_DIR");
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_TRUE(binaryDir && runDir);
    fs::path out = fs::temp_directory_path() / ("tarvex_content_" + std::to_string(::getpid()));
    fs::remove_all(out);
    std::string command = std::string(binaryDir) + "/tools/tarvex_generate_content " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file() || e.path().filename() == "log.txt")
            continue;
        fs::path relative = fs::relative(e.path(), out);
        ++files;
        EXPECT_TRUE(readAll(e.path()) == readAll(fs::path(runDir) / relative)) << relative;
    }
    // Scenes, textures, lightmaps, tracks and the music are all there.
    EXPECT_GT(files, 150);
    for (const char* required : {"snd.mp3", "scenes/scene5.fbx", "textures/color_lut_one.png", "sync/sync_Part.track"})
        EXPECT_TRUE(fs::exists(out / required)) << required;
    EXPECT_TRUE(fs::is_directory(out / "materials"));
    fs::remove_all(out);
}
