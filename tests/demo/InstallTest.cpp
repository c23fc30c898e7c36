// cmake --install of this build: the program and the data it reads, exactly, whatever a play from
// the build's run folder has left there (its log, material files, kernel side files).

#include "TestFiles.h"
#include "TestTag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Every file and folder under root by its path relative to root; a file maps to its bytes.
std::map<std::string, std::string> tree(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        entries[path] = entry.is_directory() ? "<folder>" : testsupport::readFile(entry.path());
    }
    return entries;
}

// Installs the build under destDir (DESTDIR) and returns what landed in the program's folder
// (lib/tarvex under the default prefix) and beside it.
std::map<std::string, std::string> install(const fs::path& destDir)
{
    const std::string command = "DESTDIR='" + destDir.string() + "' '" + CMAKE_COMMAND + "' --install '" +
                                env("TARVEX_BINARY_DIR") + "' --prefix /usr/local > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return tree(destDir / "usr/local");
}

}  // namespace

TEST(Install, TheProgramAndItsDataNeverWhatAPlayWrote)
{
    const fs::path source = env("TARVEX_SOURCE_DIR");
    const fs::path binary = env("TARVEX_BINARY_DIR");
    const fs::path run = env("TARVEX_RUN_DIR");
    const fs::path dir = fs::temp_directory_path() / ("tarvex-" + testsupport::testTag());
    fs::remove_all(dir);

    // What the install must hold: the program, the generated content as the generator made it
    // (with its empty materials/ folder), the shader and kernel sources, the desktop entry and icon.
    std::map<std::string, std::string> expected;
    for (const auto& [path, bytes] : tree(binary / "content"))
        expected["lib/tarvex/" + path] = bytes;
    for (const char* folder : {"shaders", "kernels"}) {
        expected["lib/tarvex/" + std::string(folder)] = "<folder>";
        for (const auto& [path, bytes] : tree(source / folder))
            expected["lib/tarvex/" + std::string(folder) + "/" + path] = bytes;
    }
    expected["lib/tarvex"] = "<folder>";
    expected["lib/tarvex/tarvex"] = testsupport::readFile(run / "tarvex");
    ASSERT_EQ(expected.count("lib/tarvex/materials"), 1u) << "the generator makes the material folder";
    ASSERT_EQ(expected.count("lib/tarvex/snd.mp3"), 1u);

    // What a play writes beside the data, planted where it would be (and removed again).
    const fs::path played[] = {run / "log.txt", run / "materials/InstallTestMesh.material",
                               run / "kernels/installTest.clh", run / "kernels/installTest.clb"};
    std::vector<fs::path> planted;
    for (const fs::path& file : played)
        if (!fs::exists(file)) {
            testsupport::writeFile(file, "written by a play");
            planted.push_back(file);
        }
    const std::map<std::string, std::string> afterPlay = install(dir / "after-play");
    for (const fs::path& file : planted)
        fs::remove(file);
    const std::map<std::string, std::string> asBuilt = install(dir / "as-built");

    // The program's folder to the byte; beside it only the desktop entry and its icon.
    for (const char* file : {"share/applications/tarvex.desktop", "share/icons/hicolor/128x128/apps/tarvex.png"})
        EXPECT_EQ(afterPlay.count(file), 1u) << file;
    for (const auto& [path, bytes] : afterPlay) {
        if (path.rfind("share", 0) == 0 || path == "lib")
            continue;
        EXPECT_EQ(expected.count(path), 1u) << "installed but not the program or its data: " << path;
    }
    for (const auto& [path, bytes] : expected) {
        const auto got = afterPlay.find(path);
        if (got == afterPlay.end())
            ADD_FAILURE() << "not installed: " << path;
        else
            EXPECT_TRUE(got->second == bytes) << "installed other bytes than built: " << path;
    }
    // And the same whether or not a play wrote anything.
    EXPECT_TRUE(asBuilt == afterPlay);
    fs::remove_all(dir);
}
