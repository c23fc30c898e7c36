#pragma once
// A test that runs in an empty folder of its own, its working directory for the test and removed
// after it, so that relative paths ("log.txt") name files of that folder only.

#include <gtest/gtest.h>

#include "TestTag.h"

#include <filesystem>

namespace testsupport {

class FolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("tarvex-" + testTag());
        // A death test's child re-runs the test from the start in the folder the parent made.
        if (!inDeathTestChild())
            std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path previous;  // the working directory before the test
    std::filesystem::path dir;       // the test's folder
};

}  // namespace testsupport
