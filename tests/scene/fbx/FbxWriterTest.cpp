/*
 * Writes the test scene with fbxSaveScene and has the assimp command-line tool read it back: exit
 * status zero and output naming meshes, the box and the sun.
 */
#include "FbxTestScene.h"

#include "scene/fbx/FbxFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs a command and returns its exit status and standard output.
int runCommand(const std::string& command, std::string& output)
{
    output.clear();
    // Standard error is merged into the captured output so assimp's error messages reach the
    // failure message.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    // pclose gives the command's wait status, zero when it exited cleanly.
    return pclose(pipe);
}

}  // namespace

TEST(FbxWriter, AssimpOpensWhatWeWrite)
{
    if (std::system("command -v assimp > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "assimp-utils is not installed";
    fs::path path = fs::temp_directory_path() / ("tarvex-fbx-writer-" + std::to_string(getpid()) + ".fbx");
    std::string error;
    ASSERT_TRUE(fbxSaveScene(makeTestScene(), path.string(), error)) << error;
    std::string output;
    int status = runCommand("assimp info " + path.string(), output);
    // The file is removed before the expectations so a failure leaves nothing behind.
    fs::remove(path);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Meshes:"), std::string::npos) << output;
    EXPECT_NE(output.find("box"), std::string::npos) << output;
    EXPECT_NE(output.find("sun"), std::string::npos) << output;
}
