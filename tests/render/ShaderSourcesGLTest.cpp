// Every GLSL source in shaders/ must compile on Mesa's strict compiler, and every complete set of
// stages must link: a vertex source with its fragment source and optional geometry source of the
// same base name, and a fragment source without a vertex source with the shared pass vertex stage.

#include "render/TextFile.h"

#include "GlTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One compiled stage and whether it compiled; a stage with ok false is left out of every link, so
// only its compile failure is reported.
struct Compiled {
    GLuint shader = 0;
    bool ok = false;
};

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The buffer is at least one byte, so data() points into it even when the log is empty; the
    // returned text keeps the log's terminating NUL.
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text;
}

Compiled compile(const fs::path& path, GLenum stage)
{
    // Reads with the quiet flag, since every path comes from the directory listing.
    const std::string text = readTextFile(path.string(), false);
    const char* source = text.c_str();
    Compiled c;
    c.shader = glCreateShader(stage);
    glShaderSource(c.shader, 1, &source, nullptr);
    glCompileShader(c.shader);
    GLint status = 0;
    glGetShaderiv(c.shader, GL_COMPILE_STATUS, &status);
    c.ok = status != 0;
    // A failed compile is recorded, but the shader object is still returned so the cleanup at the
    // end deletes it.
    EXPECT_TRUE(c.ok) << path << " does not compile:\n" << shaderLog(c.shader);
    // rfind with start 0 is 0 only when the text begins with #version.
    EXPECT_EQ(text.rfind("#version", 0), 0u) << path << " must start with a #version line";
    return c;
}

void expectLinks(const std::string& what, const std::vector<GLuint>& shaders)
{
    const GLuint program = glCreateProgram();
    for (GLuint s : shaders)
        glAttachShader(program, s);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, text.data());
    EXPECT_NE(status, 0) << what << " does not link:\n" << text;
    // Only the program is deleted. The attached shaders stay alive for other links, such as
    // postProcess.vert, which joins many of them.
    glDeleteProgram(program);
}

}  // namespace

TEST(ShaderSources, EveryShaderCompilesAndEveryCompleteSetLinks)
{
    REQUIRE_GL_CONTEXT();
    const char* sourceDir = std::getenv("TARVEX_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const fs::path dir = fs::path(sourceDir) / "shaders";
    ASSERT_TRUE(fs::is_directory(dir));

    const std::map<std::string, GLenum> stages = {
        {".vert", GL_VERTEX_SHADER}, {".frag", GL_FRAGMENT_SHADER}, {".geom", GL_GEOMETRY_SHADER}};
    // Maps base name, then extension, to the compiled stage. It is a std::map, so sets are visited
    // in sorted base-name order.
    std::map<std::string, std::map<std::string, Compiled>> byBase;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const auto stage = stages.find(entry.path().extension().string());
        if (stage == stages.end())
            continue;
        // For zPass.frag the stem is zPass and the extension .frag, so all stages of one base
        // share a set.
        byBase[entry.path().stem().string()][stage->first] = compile(entry.path(), stage->second);
        ++count;
    }
    ASSERT_GT(count, 0);

    const auto passVertex = byBase.find("postProcess");
    // The at(".vert") below also requires this set to hold a vertex source.
    ASSERT_NE(passVertex, byBase.end());
    for (const auto& [base, set] : byBase) {
        const auto vert = set.find(".vert");
        const auto frag = set.find(".frag");
        const auto geom = set.find(".geom");
        // A missing or failed fragment stage ends the set here, since its compile failure is
        // already reported.
        if (frag == set.end() || !frag->second.ok)
            continue;
        if (vert != set.end()) {
            if (!vert->second.ok || (geom != set.end() && !geom->second.ok))
                continue;
            std::vector<GLuint> shaders = {vert->second.shader, frag->second.shader};
            if (geom != set.end())
                shaders.push_back(geom->second.shader);
            expectLinks(base, shaders);
        } else if (geom == set.end()) {
            // Fragment-only sets link with the pass vertex stage; a set with geometry but no
            // vertex is not linked at all.
            expectLinks(base + ".frag with postProcess.vert", {passVertex->second.at(".vert").shader, frag->second.shader});
        }
    }
    // Deleted only after every link, because postProcess.vert is attached to many programs.
    for (auto& [base, set] : byBase)
        for (auto& [ext, c] : set)
            glDeleteShader(c.shader);
}
