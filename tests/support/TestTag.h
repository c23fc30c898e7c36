#pragma once
// Names for the files a test makes: unique to the running test and its test process, and the same
// in a death test's child (which re-runs the test from the start in a process of its own, started
// by the parent), so that concurrent runs of the same test from other build trees never share files.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace testsupport {

// True inside the child process of a death test.
inline bool inDeathTestChild()
{
    return !GTEST_FLAG_GET(internal_run_death_test).empty();
}

// "Suite-Name-<pid of the test process>".
inline std::string testTag()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const pid_t owner = inDeathTestChild() ? getppid() : getpid();
    std::string tag = std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(owner);
    for (char& c : tag)
        if (c == '/')
            c = '_';
    return tag;
}

}  // namespace testsupport
