/*
 * Tests the post-processing quad set-up: its vertex buffer's contents and the compile of the
 * shared vertex shader, and that a shader that fails to compile ends the process with a message on
 * stdout. Each test runs in a temporary folder holding a copy of the shader, with the working
 * directory moved there and restored afterwards.
 */
#include "demo/Demo.h"

#include "GlTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test works in a folder of its own holding the shaders it needs.
class PostProcessQuad : public testing::Test {
protected:
    void SetUp() override
    {
        // TearDown returns to this folder before deleting the test folder, so the process never
        // keeps working inside a removed directory.
        previous = fs::current_path();
        // Named without the pid: a fatal-path child re-runs the test and must find the same folder.
        dir = fs::temp_directory_path() / ("tarvex-quad-" + std::to_string(getuid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "shaders");
        fs::copy_file(fs::path(std::getenv("TARVEX_SOURCE_DIR")) / "shaders/postProcess.vert",
                      dir / "shaders/postProcess.vert", fs::copy_options::overwrite_existing);
        // The relative paths "shaders/postProcess.vert" and "stdout.txt" used below resolve inside
        // this folder.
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

TEST_F(PostProcessQuad, UploadsTheSixVerticesAndCompilesTheSharedVertexShader)
{
    REQUIRE_GL_CONTEXT();
    demo.createPostProcessQuad();
    ASSERT_NE(engine().quadVbo, 0u);
    float data[30] = {};
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, engine().quadVbo);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof data, data);
    GLint bound = -1;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // 120 bytes is 6 vertices of 5 floats of 4 bytes.
    EXPECT_EQ(size, 120);
    // Two triangles over the clip square; each vertex is x, y, 0, then (x+1)/2 and (y+1)/2. For
    // example, (1, -1) carries 1, 0.
    const float expected[30] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1,
                                1,  1,  0, 1, 1, -1, 1, 0, 0, 1, -1, -1, 0, 0, 0};
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(data[i], expected[i]) << "float " << i;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLint compiled = GL_FALSE;
    glGetShaderiv(engine().postProcessVertexShader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
}

TEST_F(PostProcessQuad, AVertexShaderThatDoesNotCompileIsFatal)
{
    REQUIRE_GL_CONTEXT();
    // Overwrites the copied shader with one that uses an undeclared name.
    std::ofstream("shaders/postProcess.vert") << "#version 150\nvoid main() { gl_Position = undefinedThing; }\n";
    // The child sends stdout to a file so the parent can read the message after the child exits.
    EXPECT_EXIT(
        {
            if (!ensureGlContext() || !std::freopen("stdout.txt", "w", stdout))
                std::exit(0);
            demo.createPostProcessQuad();
        },
        testing::ExitedWithCode(1), "");
    std::ifstream in("stdout.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = text.str();
    if (out.empty())
        GTEST_SKIP() << "no GL context";
    // rfind at position 0 tests that the output starts with this text.
    EXPECT_EQ(out.rfind("Critical Error\nFailed to compile vertex shader:\n", 0), 0u) << out;
    EXPECT_NE(out.find("undefinedThing"), std::string::npos) << "the compiler's message follows";
    const std::string names = "\nPost processing vertex shader: shaders/postProcess.vert does not compile\n";
    // std::min keeps substr in range when the output is shorter than the expected ending.
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), names.size())), names) << "then what failed, last";
}
