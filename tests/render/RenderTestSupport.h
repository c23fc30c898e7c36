#pragma once
// Helpers for the rendering tests: a fresh working directory per test (the system reads
// "shaders/" and "textures/" relative to it), the info log captured into a file there, and a
// check of a fatal path's exact message and exit code in a child process.

#include "core/Log.h"

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "TestTag.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace rendertest {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;

using testsupport::inDeathTestChild;
using testsupport::testTag;

// Runs each test in its own empty directory and sends the info log's file output there.
class RenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        dir = fs::temp_directory_path() / ("tarvex-render-" + std::to_string(getuid()) + "-" + testTag());
        // A death test's child re-runs the test from the start: it gets a directory of its own so
        // that it cannot empty the parent's.
        childDir = fs::path(dir.string() + "-child");
        if (inDeathTestChild())
            dir = childDir;
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        restartLog();
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(dir);
        fs::remove_all(childDir);
    }
    // Empties the captured log.
    void restartLog()
    {
        infoLog.str(std::string());
        infoLog.file = createDataFile(dir / "log.txt");
    }
    // Everything the info log wrote since the last restart.
    std::string logText()
    {
        return readFile(dir / "log.txt");
    }
    fs::path previous;
    fs::path dir;
    fs::path childDir;
};

}  // namespace rendertest

// Runs statement in a child process with standard output sent to a file, expects it to end with
// exit code 1 and stores everything it printed in childOutput (a std::string).
#define RUN_FATAL(statement, childOutput)                                                          \
    do {                                                                                           \
        const std::string fatalOut_ = (std::filesystem::temp_directory_path() /                    \
                                       ("tarvex-fatal-" + std::to_string(getuid()) + "-" +         \
                                        rendertest::testTag() + ".txt")).string();                 \
        std::remove(fatalOut_.c_str());                                                            \
        EXPECT_EXIT(                                                                               \
            {                                                                                      \
                if (!std::freopen(fatalOut_.c_str(), "w", stdout))                                 \
                    std::_Exit(9);                                                                 \
                statement;                                                                         \
                std::_Exit(8);                                                                     \
            },                                                                                     \
            testing::ExitedWithCode(1), "");                                                       \
        childOutput = rendertest::readFile(fatalOut_);                                             \
        std::remove(fatalOut_.c_str());                                                            \
    } while (0)

// Runs statement as RUN_FATAL does and expects the fatal report of the error log: "Critical Error"
// followed by message, the whole message when exact is set, or a message starting with it
// otherwise.
#define TARVEX_EXPECT_FATAL_(statement, message, exact)                                            \
    do {                                                                                           \
        std::string fatalText_;                                                                    \
        RUN_FATAL(statement, fatalText_);                                                          \
        const std::string fatalWanted_ = std::string("Critical Error\n") + (message);              \
        const size_t fatalAt_ = fatalText_.find("Critical Error\n");                               \
        const std::string fatalGot_ = fatalAt_ == std::string::npos ? "" : fatalText_.substr(fatalAt_); \
        if (exact)                                                                                 \
            EXPECT_EQ(fatalGot_, fatalWanted_ + "\n") << "child output:\n" << fatalText_;          \
        else                                                                                       \
            EXPECT_EQ(fatalGot_.substr(0, fatalWanted_.size()), fatalWanted_)                      \
                << "child output:\n" << fatalText_;                                                \
    } while (0)

#define EXPECT_FATAL(statement, message) TARVEX_EXPECT_FATAL_(statement, message, true)
#define EXPECT_FATAL_STARTING(statement, prefix) TARVEX_EXPECT_FATAL_(statement, prefix, false)
