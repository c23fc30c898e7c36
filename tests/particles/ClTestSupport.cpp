#include "ClTestSupport.h"

#include "particles/OpenCLContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

void useRunDirectory()
{
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_NE(runDir, nullptr) << "TARVEX_RUN_DIR is not set";
    ASSERT_EQ(chdir(runDir), 0) << runDir;
}

void ensureOclContext()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    oclContext.init();
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
