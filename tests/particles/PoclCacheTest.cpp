// Where PoCL keeps its kernel cache and what keeps it from making it, from the environment alone.

#include "particles/PoclCache.h"

#include "TestTag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> saved;
    ScopedEnv(const char* variable, const char* value) : name(variable)
    {
        if (const char* old = std::getenv(variable))
            saved = old;
        if (value)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    ~ScopedEnv()
    {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

}  // namespace

TEST(PoclCache, FolderAndProblemFollowTheEnvironment)
{
    const fs::path home = fs::temp_directory_path() / ("tarvex-pocl-" + testsupport::testTag());
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string h = home.string();
    const struct {
        const char* pocl;
        const char* xdg;
        const char* home;
        std::string folder;
        std::string problem;  // what the message holds after "(": empty when nothing is in the way
    } cases[] = {
        {nullptr, nullptr, h.c_str(), h + "/.cache/pocl/kcache", ""},
        {nullptr, "", h.c_str(), h + "/.cache/pocl/kcache", ""},  // an empty XDG_CACHE_HOME counts as none
        {nullptr, h.c_str(), "/dev/null", h + "/pocl/kcache", ""},
        {h.c_str(), "/dev/null", "/dev/null", h, ""},
        {nullptr, nullptr, "/dev/null", "/dev/null/.cache/pocl/kcache", "Not a directory)"},
        {nullptr, "/dev/null/cache", h.c_str(), "/dev/null/cache/pocl/kcache", "Not a directory)"},
        {"/proc/tarvex-cache", nullptr, h.c_str(), "/proc/tarvex-cache", "No such file or directory)"},  // even for root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ScopedEnv pocl("POCL_CACHE_DIR", c.pocl);
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnv homeVariable("HOME", c.home);
        EXPECT_EQ(poclCacheFolder(), c.folder);
        const std::string problem = poclCacheProblem();
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind("PoCL cannot make its kernel cache folder " + c.folder + " (" + c.problem, 0), 0u)
                << problem;
        }
    }
    ScopedEnv pocl("POCL_CACHE_DIR", nullptr);
    ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
    ScopedEnv homeVariable("HOME", nullptr);
    EXPECT_EQ(poclCacheFolder(), "/tmp/POCL_CACHE");
    fs::remove_all(home);
}
