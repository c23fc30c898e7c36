#include "core/Log.h"

#include <gtest/gtest.h>

#include "TestTag.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs each test in a fresh directory, so a Log made there owns its own "log.txt".
class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        dir = fs::temp_directory_path() / ("tarvex-log-" + testsupport::testTag());
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    fs::path previous;
    fs::path dir;
};

}  // namespace

TEST_F(LogTest, LinesAndFragmentsReachFileAndStandardOutput)
{
    Log log;
    testing::internal::CaptureStdout();
    log << "FBX SDK version " << "1.0 (tarvex)" << std::endl;
    log << std::endl;
    log << "0:12(3): error: x\n" << std::ends;
    log << "Compiling shader: " << 7 << ' ' << 0.1f << std::endl;
    log << std::flush;  // other manipulators do nothing
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected = "FBX SDK version 1.0 (tarvex)\n\n0:12(3): error: x\nCompiling shader: 7 0.1\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(readFile("log.txt"), expected);
    EXPECT_TRUE(log.str().empty());
}

TEST_F(LogTest, ConstructionEmptiesAnExistingFile)
{
    std::ofstream("log.txt") << "old contents\n";
    Log log;
    EXPECT_EQ(readFile("log.txt"), "");
}

TEST_F(LogTest, UnendedTextStaysInTheBuffer)
{
    Log log;
    log << "pending";
    EXPECT_EQ(readFile("log.txt"), "");
    EXPECT_EQ(log.str(), "pending");
}

TEST_F(LogTest, FatalMessagePrintsPendingFragmentFirstAndExitsWithOne)
{
    const fs::path out = dir / "stdout.txt";
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            infoLog.file.close();
            infoLog.file.open("log.txt", std::ios::out | std::ios::trunc);
            infoLog << "before the failure" << std::endl;
            errorLog << "Unsupported normal count: " << 2;
            errorLog << "mesh doesn't contain NORMAL" << std::endl;
            std::_Exit(8);  // not reached
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(readFile(out), "before the failure\nCritical Error\nUnsupported normal count: 2mesh doesn't contain NORMAL\n");
    EXPECT_EQ(readFile("log.txt"), "before the failure\n");
}

TEST_F(LogTest, FatalMessageExitsWithOneWithoutStandardOutput)
{
    EXPECT_EXIT(
        {
            close(STDOUT_FILENO);
            errorLog << "Failed to open window" << 0 << std::endl;
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(LogTest, OtherManipulatorsOnTheErrorLogAreNotFatal)
{
    ErrorLog log;
    log << "text" << std::ends << std::flush;
    EXPECT_EQ(log.str(), "text");
}
