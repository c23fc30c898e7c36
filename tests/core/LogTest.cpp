/*
 * Tests Log, which echoes each finished line to standard output and to "log.txt" in the current
 * folder, and errorLog, whose finished message ends the process with status 1. Text waits in the
 * stream's buffer until std::endl or std::ends sends it. A log.txt that cannot be opened as a
 * regular file leaves the file side off, while standard output still gets every line.
 */
#include "core/Log.h"

#include <gtest/gtest.h>

#include "FolderTest.h"

#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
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

}  // namespace

// Each test in a fresh folder, so a Log made there owns its own "log.txt".
using LogTest = testsupport::FolderTest;

TEST_F(LogTest, LinesAndFragmentsReachFileAndStandardOutput)
{
    Log log;
    testing::internal::CaptureStdout();
    log << "FBX SDK version " << "1.0 (tarvex)" << std::endl;
    log << std::endl;
    // std::ends sends the fragment as it stands without adding a newline of its own, so the next
    // line follows straight after it.
    log << "0:12(3): error: x\n" << std::ends;
    log << "Compiling shader: " << 7 << ' ' << 0.1f << std::endl;
    log << std::flush;  // other manipulators do nothing
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected = "FBX SDK version 1.0 (tarvex)\n\n0:12(3): error: x\nCompiling shader: 7 0.1\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(readFile("log.txt"), expected);
    // Sending a line clears the buffer.
    EXPECT_TRUE(log.str().empty());
}

TEST_F(LogTest, ConstructionEmptiesAnExistingFile)
{
    std::ofstream("log.txt") << "old contents\n";
    Log log;
    EXPECT_EQ(readFile("log.txt"), "");
}

// Whatever stands in the place of "log.txt" and cannot be written as a file leaves the log off at
// once (a FIFO must not hang the start), is left as it is, and lines still reach standard output.
TEST_F(LogTest, ALogThatCannotBeOpenedIsOffAndTheLinesStillReachStandardOutput)
{
    const struct {
        const char* what;
        bool fifo;
        bool reader;  // a FIFO with a reader accepts a non-blocking open, so the kind decides
    } cases[] = {
        {"a FIFO", true, false},
        {"a FIFO with a reader", true, true},
        {"a directory", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / c.what;
        fs::create_directories(folder);
        // Each case gets its own folder and so its own log.txt.
        fs::current_path(folder);
        if (c.fifo)
            ASSERT_EQ(mkfifo("log.txt", 0644), 0);
        else
            fs::create_directory("log.txt");
        // The reader is opened before the Log, so the FIFO already has a reader when the Log tries
        // to open it.
        const int reader = c.reader ? open("log.txt", O_RDONLY | O_NONBLOCK) : -1;
        {
            Log log;
            EXPECT_EQ(log.file.fd, -1);
            EXPECT_EQ(log.file.problem, c.fifo ? "is not a regular file" : "is a directory");
            testing::internal::CaptureStdout();
            log << "still shown " << 1 << std::endl;
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "still shown 1\n");
        }
        EXPECT_EQ(fs::status("log.txt").type(), c.fifo ? fs::file_type::fifo : fs::file_type::directory);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0) << "nothing reaches the FIFO's reader";
            close(reader);
        }
    }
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
    // The block runs in a child process whose standard output goes to stdout.txt, so the parent
    // can read what the child printed after it has exited.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            infoLog.file = createDataFile("log.txt");
            infoLog << "before the failure" << std::endl;
            errorLog << "Unsupported normal count: " << 2;
            errorLog << "mesh doesn't contain NORMAL" << std::endl;
            std::_Exit(8);  // not reached
        },
        testing::ExitedWithCode(1), "");
    // Critical Error comes before the message, whose first fragment waited in the buffer until
    // std::endl; the errorLog text never reaches log.txt.
    EXPECT_EQ(readFile(out), "before the failure\nCritical Error\nUnsupported normal count: 2mesh doesn't contain NORMAL\n");
    EXPECT_EQ(readFile("log.txt"), "before the failure\n");
}

TEST_F(LogTest, FatalMessageExitsWithOneWithoutStandardOutput)
{
    // Even with standard output closed, the fatal message still ends the process with 1.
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
    // Only std::endl is fatal on the error log; std::ends and std::flush leave the text buffered
    // and the process running.
    log << "text" << std::ends << std::flush;
    EXPECT_EQ(log.str(), "text");
}
