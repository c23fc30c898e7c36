#pragma once
// Helpers for the scene tests: a fresh working directory per test (the scene code reads and
// writes "materials/", "textures/" and "scenes/" relative to it), the info log captured into a
// file there, and a check of a fatal path's exact report in a child process.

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

namespace scenetest {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;

// A name unique to the running test, stable across the death-test child's re-run.
using testsupport::testTag;

// Runs each test in its own empty directory and sends the info log's file output there.
class SceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        dir = fs::temp_directory_path() / ("tarvex-scene-" + std::to_string(getuid()) + "-" + testTag());
        // A death-test child re-runs the test from the start: it works in the parent's directory
        // as the parent left it.
        if (GTEST_FLAG_GET(internal_run_death_test).empty())
            fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        restartLog();
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(dir);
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
};

}  // namespace scenetest

// Runs statement in a child process with standard output sent to a file and expects the fatal
// report of the error log: exit code 1 and "Critical Error" followed by exactly message.
#define EXPECT_FATAL(statement, message)                                                           \
    do {                                                                                           \
        const std::string fatalOut_ = (std::filesystem::temp_directory_path() /                    \
                                       ("tarvex-scene-fatal-" + std::to_string(getuid()) + "-" +   \
                                        scenetest::testTag() + ".txt")).string();                  \
        std::remove(fatalOut_.c_str());                                                            \
        EXPECT_EXIT(                                                                               \
            {                                                                                      \
                if (!std::freopen(fatalOut_.c_str(), "w", stdout))                                 \
                    std::_Exit(9);                                                                 \
                statement;                                                                         \
                std::_Exit(8);                                                                     \
            },                                                                                     \
            testing::ExitedWithCode(1), "");                                                       \
        const std::string fatalText_ = scenetest::readFile(fatalOut_);                             \
        const std::string fatalWanted_ = std::string("Critical Error\n") + (message) + "\n";       \
        EXPECT_TRUE(fatalText_.size() >= fatalWanted_.size() &&                                    \
                    fatalText_.compare(fatalText_.size() - fatalWanted_.size(),                    \
                                       fatalWanted_.size(), fatalWanted_) == 0)                    \
            << "child output:\n" << fatalText_ << "\nwanted ending:\n" << fatalWanted_;            \
        std::remove(fatalOut_.c_str());                                                            \
    } while (0)
