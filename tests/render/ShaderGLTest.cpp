/*
 * Exercises Shader against a live GL context from RenderGlFixture. Each test writes GLSL sources
 * under shaders/ with writeFile, constructs a Shader from a base name, and checks what it
 * produced: the program, the attribute and uniform tables read from the //<attributes> and //<u>
 * blocks, its log lines and its fatal messages. A second constructor argument of exactly "same"
 * reuses the base name for the fragment file; any other text names that file instead. Setter tests
 * read values back with glGetUniformfv and watch engine().currentShader, which the setters use to
 * skip program switches. The order of setter calls within a test therefore matters.
 */
#include "render/Shader.h"

#include "RenderGlFixture.h"
#include "render/GlInfoLog.h"
#include "render/LightState.h"

#include <sstream>

using rendertest::RenderGlTest;
using rendertest::writeFile;

namespace {

// Declares inNormal before inPos and at a higher location, yet the tests expect inPos first. The
// comment line inside the attributes block names inUVLightMap, and that alone is enough to add it
// to the table.
const char* const kVertex = R"(#version 150
#extension GL_ARB_explicit_attrib_location : require
//<attributes>
layout(location = 4) in vec3 inNormal;
layout(location = 0) in vec3 inPos;
// the lightmap coordinate inUVLightMap is only mentioned here
//</attributes>
//<u>
uniform mat4 mvpMat;
uniform mat3 mvMat;
//</u>
out vec3 normal;
void main()
{
    normal = mvMat * inNormal;
    gl_Position = mvpMat * vec4(inPos, 1.0);
}
)";

// Its two uniforms follow the vertex ones in the table. The tests pair float with type 0 and vec3
// with type 1, beside mat4 as 4 and mat3 as 3.
const char* const kFragment = R"(#version 150
//<u>
uniform float fade;
uniform vec3 tint;
//</u>
in vec3 normal;
out vec4 fragColor;
void main()
{
    fragColor = vec4(tint * normalize(normal) * fade, 1.0);
}
)";

// Passes each triangle through unchanged, scaling the normal by thickness. With it, thickness is
// the only geometry uniform, and it is expected after every vertex and fragment one.
const char* const kGeometry = R"(#version 150
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
//<u>
uniform float thickness;
//</u>
in vec3 normal[];
out vec3 geomNormal;
void main()
{
    for (int i = 0; i < 3; ++i) {
        geomNormal = normal[i] * thickness;
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
)";

// The fragment stage of kGeometry's programs reads the geometry output.
const char* const kFragmentAfterGeometry = R"(#version 150
//<u>
uniform float fade;
//</u>
in vec3 geomNormal;
out vec4 fragColor;
void main()
{
    fragColor = vec4(geomNormal * fade, 1.0);
}
)";

// The assignment in main has no closing semicolon, so this stage never compiles. The tests use it
// for compile failures and for a reload that must keep the old program.
const char* const kBrokenFragment = "#version 150\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0) }\n";

// Reads the program GL has in use (0 when none), so tests can see whether a setter switched
// programs.
GLint currentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

}  // namespace

class ShaderTest : public RenderGlTest {
protected:
    // Writes the vertex and fragment pair under the base name zPass, which the "same" marker
    // resolves to.
    void writeZPass()
    {
        writeFile("shaders/zPass.vert", kVertex);
        writeFile("shaders/zPass.frag", kFragment);
    }
};

TEST_F(ShaderTest, BuildsFromAnnotatedSources)
{
    writeZPass();
    // With "same", the fragment file is shaders/zPass.frag; no zPass.geom exists yet, so no
    // geometry stage is attached.
    Shader shader("zPass", "same", "same");
    EXPECT_NE(shader.program, kNoProgram);
    EXPECT_EQ(shader.name, "zPass");
    EXPECT_FALSE(shader.hasGeometry);
    EXPECT_NE(logText().find("Compiling shader: zPass\n"), std::string::npos);

    // Table order whatever the declaration order; a name in a comment of the block counts.
    ASSERT_EQ(shader.attributes.size(), 3u);
    // Ordered by attribute type, not by location or source order: inPos, declared second, comes
    // first, and inUVLightMap comes last with 2 components.
    EXPECT_EQ(shader.attributes[0].type, InPos);
    EXPECT_EQ(shader.attributes[0].components, 3);
    EXPECT_EQ(shader.attributes[1].type, InNormal);
    EXPECT_EQ(shader.attributes[1].components, 3);
    EXPECT_EQ(shader.attributes[2].type, InUVLightMap);
    EXPECT_EQ(shader.attributes[2].components, 2);

    // Vertex uniforms come first, then fragment ones, each in declaration order and paired with
    // the type code the table stores.
    const std::vector<std::pair<std::string, int>> uniforms = {{"mvpMat", 4}, {"mvMat", 3}, {"fade", 0}, {"tint", 1}};
    ASSERT_EQ(shader.uniforms.size(), uniforms.size());
    for (size_t i = 0; i < uniforms.size(); ++i) {
        EXPECT_EQ(shader.uniforms[i].name, uniforms[i].first);
        EXPECT_EQ(shader.uniforms[i].type, uniforms[i].second);
    }
    // Neither source declares a sampler or a feature, so both lists stay empty.
    EXPECT_TRUE(shader.samplers.empty());
    EXPECT_TRUE(shader.features.empty());

    // Sources saved with CR LF line ends give the same declarations.
    const auto withCrLf = [](std::string text) {
        // Inserts a CR before every LF; the LF then sits at at + 1, so the next search starts at
        // at + 2. For "a\nb" the LF at 1 becomes "a\r\nb" and the search resumes at 3.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, '\r');
        return text;
    };
    writeFile("shaders/crlf.vert", withCrLf(kVertex));
    writeFile("shaders/crlf.frag", withCrLf(kFragment));
    // Built under another base name so that the CR LF files do not overwrite zPass's.
    const Shader fromCrLf("crlf", "same", "same");
    ASSERT_EQ(fromCrLf.attributes.size(), shader.attributes.size());
    ASSERT_EQ(fromCrLf.uniforms.size(), uniforms.size());
    for (size_t i = 0; i < uniforms.size(); ++i)
        EXPECT_EQ(fromCrLf.uniforms[i].name, uniforms[i].first);

    // An empty geometry file means no geometry stage as well.
    writeFile("shaders/zPass.geom", "");
    EXPECT_FALSE(Shader("zPass", "same", "same").hasGeometry);

    // A copy names the same program.
    Shader copy;
    copy = shader;
    EXPECT_EQ(copy.program, shader.program);
}

TEST_F(ShaderTest, GeometryStageAndItsUniformsComeLast)
{
    writeFile("shaders/edges.vert", kVertex);
    writeFile("shaders/edges.frag", kFragmentAfterGeometry);
    writeFile("shaders/edges.geom", kGeometry);
    // edges.geom is present and not empty, so three shaders get attached.
    Shader shader("edges", "same", "same");
    EXPECT_TRUE(shader.hasGeometry);
    GLint attached = 0;
    glGetProgramiv(shader.program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 3);
    // Two vertex uniforms come first, then fade from the fragment stage, then thickness from the
    // geometry stage: stages contribute in vertex, fragment, geometry order.
    ASSERT_EQ(shader.uniforms.size(), 4u);
    EXPECT_EQ(shader.uniforms[2].name, "fade");
    EXPECT_EQ(shader.uniforms[3].name, "thickness");
}

TEST_F(ShaderTest, SameMarkerIsExact)
{
    writeZPass();
    writeFile("shaders/other.frag", kFragment);
    // Any marker other than "same" is taken as a fragment base name, so zPass.vert is built with
    // other.frag.
    EXPECT_NE(Shader("zPass", "other", "same").program, kNoProgram);
    // Matching is exact: a different case or a trailing space is read as a file name, which then
    // does not exist and ends the process.
    EXPECT_FATAL(Shader("zPass", "Same", "same"), "File shaders/Same.frag doesn't exist ");
    EXPECT_FATAL(Shader("zPass", "same ", "same"), "File shaders/same .frag doesn't exist ");
    // A missing vertex file is fatal before anything compiles.
    EXPECT_FATAL(Shader("missing", "same", "same"), "File shaders/missing.vert doesn't exist ");
}

TEST_F(ShaderTest, FailedBuildReportsQueuedCompileFailureThenLink)
{
    // One line of junk after a valid vertex source makes only the vertex stage fail.
    writeFile("shaders/bad.vert", std::string(kVertex) + "this does not compile\n");
    writeFile("shaders/bad.frag", kFragment);
    // The compile failure is held back and printed first, followed by the link failure's heading,
    // all in one fatal message.
    EXPECT_FATAL_STARTING(Shader("bad", "same", "same"), "Failed to compile vertex shader:\nFailed to link shader:\n");

    // This source is valid GLSL but has no attributes block, so the Shader refuses it with its own
    // message rather than a compiler one.
    writeFile("shaders/noattributes.vert", "#version 150\nvoid main() { gl_Position = vec4(0.0); }\n");
    writeFile("shaders/noattributes.frag", kFragment);
    EXPECT_FATAL(Shader("noattributes", "same", "same"),
                 "Shader noattributes: the vertex source needs a //<attributes> ... //</attributes> block");
}

// The compiler's error lines for source as a stage of kind, as this GL reports them.
std::string compilerErrors(GLenum kind, const std::string& source)
{
    // Compiles the source in a throwaway shader object that is deleted once its log is read. Only
    // log lines containing "error" are kept, each ending in a newline, so the result is empty when
    // the compiler reports none.
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    std::istringstream log(shaderInfoLog(shader));
    glDeleteShader(shader);
    std::string lines;
    for (std::string line; std::getline(log, line);)
        if (line.find("error") != std::string::npos)
            lines += line + "\n";
    return lines;
}

TEST_F(ShaderTest, AFailedBuildNamesTheShaderTheFilesAndTheCompilersErrors)
{
    const std::string brokenVertex = std::string(kVertex) + "this does not compile\n";
    const std::string brokenGeometry = std::string(kGeometry) + "neither does this\n";
    // Declares a function without a body: every stage compiles, and only the link fails.
    const std::string unresolved =
        "#version 150\nvec3 declaredOnly();\nout vec4 fragColor;\nvoid main() { fragColor = vec4(declaredOnly(), 1.0); }\n";
    // Each broken source gives the compiler's error lines to look for.
    for (const auto& [kind, source] : {std::pair<GLenum, std::string>{GL_FRAGMENT_SHADER, kBrokenFragment},
                                       {GL_VERTEX_SHADER, brokenVertex}, {GL_GEOMETRY_SHADER, brokenGeometry}})
        ASSERT_NE(compilerErrors(kind, source), "") << source;
    // One build to break: its three sources, where an empty geometry means no .geom file is
    // written, and the fixed texts the report must start and end with.
    struct Case {
        const char* name;
        std::string vertex, fragment, geometry;
        std::string headings;  // the texts in front of the link's own log
        std::string names;     // what follows the link's log
    };
    // frag breaks one stage. two breaks vertex and geometry together, with a fragment stage that
    // reads the geometry output. unfit compiles everywhere and fails only at link, so its tail
    // names both files and holds no compiler lines.
    const Case cases[] = {
        {"frag", kVertex, kBrokenFragment, "", "Failed to compile fragment shader:\nFailed to link shader:\n",
         "Shader frag: shaders/frag.frag does not compile:\n" + compilerErrors(GL_FRAGMENT_SHADER, kBrokenFragment)},
        {"two", brokenVertex, kFragmentAfterGeometry, brokenGeometry,
         "Failed to compile vertex shader:\nFailed to compile geometry shader:\nFailed to link shader:\n",
         "Shader two: shaders/two.vert does not compile:\n" + compilerErrors(GL_VERTEX_SHADER, brokenVertex) +
             "Shader two: shaders/two.geom does not compile:\n" + compilerErrors(GL_GEOMETRY_SHADER, brokenGeometry)},
        {"unfit", kVertex, unresolved, "", "Failed to link shader:\n",
         "Shader unfit: shaders/unfit.vert, shaders/unfit.frag do not link\n"},
    };
    for (const Case& c : cases) {
        writeFile(std::string("shaders/") + c.name + ".vert", c.vertex);
        writeFile(std::string("shaders/") + c.name + ".frag", c.fragment);
        // Each case has its own base name, so no .geom from an earlier case is picked up.
        if (!c.geometry.empty())
            writeFile(std::string("shaders/") + c.name + ".geom", c.geometry);
        std::string out;
        // Runs the failing construction so that it dies, with what it printed collected in out.
        RUN_FATAL(Shader(c.name, "same", "same"), out);
        // No ASSERT after a death test: the child re-runs this body up to its own death test.
        const size_t at = out.find("Critical Error\n");
        EXPECT_NE(at, std::string::npos) << c.name << " printed:\n" << out;
        // Holds everything after the "Critical Error" line, or nothing when that line is missing,
        // so the checks below still work on a defined string.
        const std::string report = at == std::string::npos ? "" : out.substr(at + std::string("Critical Error\n").size());
        // rfind with start 0 returns 0 only when report begins with headings.
        EXPECT_EQ(report.rfind(c.headings, 0), 0u) << c.name << ":\n" << report;
        // Compares the tail of report with names. A report shorter than names is compared whole,
        // which matches only if the two are equal.
        EXPECT_EQ(report.size() >= c.names.size() ? report.substr(report.size() - c.names.size()) : report, c.names)
            << c.name << ":\n" << report;
        // The link's own log stands between them.
        EXPECT_GT(report.size(), c.headings.size() + c.names.size() + 1) << c.name << ":\n" << report;
    }
}

TEST_F(ShaderTest, ReloadKeepsTheRunningProgramOnFailure)
{
    writeZPass();
    Shader shader("zPass", "same", "same");
    // Kept so the test can show that a failed reload leaves the program in place and a good one
    // replaces it.
    const uint32_t first = shader.program;
    // Makes this Shader current, which the later setter check depends on.
    shader.setFloat("fade", 0.25f);
    ASSERT_EQ(engine().currentShader, &shader);

    writeFile("shaders/zPass.frag", kBrokenFragment);
    // Clears the log so the checks below see only the reload's output.
    restartLog();
    // The broken fragment stage fails to compile, so reload keeps the old program instead of
    // ending the process.
    shader.reload();
    EXPECT_EQ(shader.program, first);
    const std::string failed = logText();
    EXPECT_EQ(failed.rfind("Failed to compile fragment shader:\n", 0), 0u) << failed;
    // Longer than the heading plus an empty line, so the compiler's own text follows the heading.
    EXPECT_GT(failed.size(), std::string("Failed to compile fragment shader:\n\n").size());

    writeFile("shaders/zPass.frag", kFragment);
    restartLog();
    // The good source builds a new program id and logs exactly this one line.
    shader.reload();
    EXPECT_NE(shader.program, first);
    EXPECT_EQ(logText(), "Reloaded shaderzPass\n");

    // The Shader was current before the rebuild, so the old program still receives the setters.
    shader.setFloat("fade", 0.75f);
    GLfloat value = 0;
    // Read from first, not from shader.program, because the value went to the program still in
    // use.
    glGetUniformfv(first, glGetUniformLocation(first, "fade"), &value);
    EXPECT_EQ(value, 0.75f);
    // No switch happened, because engine().currentShader already pointed at this Shader.
    EXPECT_EQ(currentProgram(), static_cast<GLint>(first));

    // Unlike a compile failure, a vertex file that has gone missing is fatal during reload.
    EXPECT_FATAL(
        {
            std::filesystem::remove("shaders/zPass.vert");
            shader.reload();
        },
        "File shaders/zPass.vert doesn't exist ");
}

TEST_F(ShaderTest, SettersUseTheCurrentProgramCacheAndSendWhatTheySay)
{
    writeZPass();
    // Two Shaders built from the same files still own two programs.
    Shader a("zPass", "same", "same");
    Shader b("zPass", "same", "same");
    a.setFloat("fade", 1.0f);
    // The first setter call switches to a's program.
    EXPECT_EQ(currentProgram(), static_cast<GLint>(a.program));
    // The cache compares by identity: a second call makes no program switch.
    glUseProgram(b.program);
    a.setFloat("fade", 0.5f);
    EXPECT_EQ(currentProgram(), static_cast<GLint>(b.program));
    // A setter on another Shader switches program and updates the cache.
    b.setVec3("tint", {1, 2, 3});
    EXPECT_EQ(engine().currentShader, &b);

    Mat3 m{};
    // Mat3 holds 12 floats, three columns of four. Every fourth slot is set to 99, so sending it
    // would show up among the nine values read back.
    for (int i = 0; i < 12; ++i)
        m.m[i] = (i % 4 == 3) ? 99.0f : static_cast<float>(i);
    b.setMvMat3(m);
    GLfloat nine[9] = {};
    glGetUniformfv(b.program, glGetUniformLocation(b.program, "mvMat"), nine);
    // The nine expected values are the 12 stored ones with indices 3, 7 and 11 left out.
    const GLfloat wanted[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(nine[i], wanted[i]) << i;

    // A 4x4 matrix goes across as its 16 floats in stored order.
    Mat4 p = perspective(1.0f, 1.5f, 0.1f, 10.0f);
    b.setMat4("mvpMat", p);
    GLfloat sixteen[16] = {};
    glGetUniformfv(b.program, glGetUniformLocation(b.program, "mvpMat"), sixteen);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sixteen[i], p.m[i]) << i;

    GLfloat tint[3] = {};
    glGetUniformfv(b.program, glGetUniformLocation(b.program, "tint"), tint);
    EXPECT_EQ(tint[2], 3.0f);
    // None of the setters above raised a GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderTest, SetLightSendsPositionAndColour)
{
    writeFile("shaders/lit.vert", std::string(kVertex));
    // Declares the light as a struct uniform, so setLight must address LightOne.position and
    // LightOne.color.
    writeFile("shaders/lit.frag", R"(#version 150
struct Light { vec3 position; vec3 color; };
uniform Light LightOne;
in vec3 normal;
out vec4 fragColor;
void main() { fragColor = vec4(LightOne.color * max(dot(normal, LightOne.position), 0.0), 1.0); }
)");
    Shader shader("lit", "same", "same");
    // The first brace gives four position components and the second gives the colour. The checks
    // read the position's y and z and the colour's x and z from the struct's two vec3 members.
    shader.setLight("LightOne", LightState{{0.0f, 0.6f, 0.8f, 1.0f}, {2.0f, 1.0f, 0.5f}, 3.0f});
    GLfloat position[3] = {};
    GLfloat colour[3] = {};
    glGetUniformfv(shader.program, glGetUniformLocation(shader.program, "LightOne.position"), position);
    glGetUniformfv(shader.program, glGetUniformLocation(shader.program, "LightOne.color"), colour);
    EXPECT_EQ(position[1], 0.6f);
    EXPECT_EQ(position[2], 0.8f);
    EXPECT_EQ(colour[0], 2.0f);
    EXPECT_EQ(colour[2], 0.5f);
}
