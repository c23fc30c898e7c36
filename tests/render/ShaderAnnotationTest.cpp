// The "//<u>" block scan, which needs no GL: what it accepts and the exact message of what it
// refuses (each refusal ends the process, checked in a child).

#include "render/Shader.h"
#include "render/TextFile.h"

#include "RenderTestSupport.h"

#include <vector>

namespace {

// No name is set, so only text that parses without a refusal belongs here.
std::vector<UniformDecl> parse(const std::string& text)
{
    Shader shader;
    shader.parseUniforms(text);
    return shader.uniforms;
}

// Named so the refusal messages can show "zPass".
void parseFatal(const std::string& text)
{
    Shader shader;
    shader.name = "zPass";
    shader.parseUniforms(text);
}

}  // namespace

TEST(ShaderAnnotations, AcceptedUniformBlocks)
{
    // The expected type is an index per declaration: float 0, vec3 1, vec4 2, mat3 3, mat4 4.
    const struct {
        const char* what;
        std::string source;
        std::vector<std::pair<std::string, int>> expected;
    } cases[] = {
        {"every type", "#version 150\n//<u>\nuniform float fade;\nuniform vec3 tint;\nuniform vec4 c;\nuniform mat3 nMat;\nuniform mat4 mvpMat;\n//</u>\nvoid main(){}\n",
         {{"fade", 0}, {"tint", 1}, {"c", 2}, {"nMat", 3}, {"mvpMat", 4}}},
        {"tabs become part of the first word", "//<u>\n\tuniform float a;\n\t\tuniform vec3 b;\n//</u>\n", {{"a", 0}, {"b", 1}}},
        {"empty lines are passed over", "//<u>\n\nuniform float a;\n\n\nuniform float b;\n\n//</u>\n", {{"a", 0}, {"b", 0}}},
        {"lines of only tabs are passed over", "//<u>\n\t\nuniform float a;\n\t\n\t\t\t\nuniform vec3 b;\n\t\t\n//</u>\n",
         {{"a", 0}, {"b", 1}}},
        {"a line of tabs last before a closing tag indented by tabs", "//<u>\nuniform float a;\n\t\t\n\t\t//</u>\n", {{"a", 0}}},
        {"only the first block counts", "//<u>\nuniform float a;\n//</u>\n//<u>\nuniform float b;\n//</u>\n", {{"a", 0}}},
        {"the first word may be anything", "//<u>\nconst float k;\n//</u>\n", {{"k", 0}}},
        {"no block", "uniform float a;\n", {}},
        {"empty block", "//<u>\n//</u>\n", {}},
        {"CR LF source read as text", textFromFileBytes("//<u>\r\nuniform float a;\r\n//</u>\r\n"), {{"a", 0}}},
    };
    // A failed size check ends the test before got is indexed past its end.
    for (const auto& c : cases) {
        const std::vector<UniformDecl> got = parse(c.source);
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.expected[i].first) << c.what;
            EXPECT_EQ(got[i].type, c.expected[i].second) << c.what;
        }
    }
}

// Each refusal is matched whole: the reason first, then the shader name and the offending line in
// quotes. Leading spaces leave the type empty, text after ';' and a missing ';' are refused, and
// an open block with no closing tag is refused even when nothing follows it.
TEST(ShaderAnnotations, RefusedUniformLinesEndTheProcess)
{
    const struct {
        std::string source;
        std::string message;
    } cases[] = {
        // The message texts first, then the shader and the line.
        {"//<u>\nuniform vec2 offset;\n//</u>\n",
         "Unrecognized uniform type :vec2 (shader zPass, uniform line \"uniform vec2 offset;\")"},
        {"//<u>\nuniform int count;\n//</u>\n", "Parse error: int (shader zPass, uniform line \"uniform int count;\")"},
        {"//<u>\n  uniform float x;\n//</u>\n",
         "Parse error:  (shader zPass, uniform line \"  uniform float x;\": no type after the first word; indent with "
         "tabs, not spaces)"},
        {"//<u>\nuniform float x; \n//</u>\n",
         "EOL Parse error: x (shader zPass, uniform line \"uniform float x; \": text after the ';')"},
        {"//<u>\nuniform float x;\nuniform float y\n//</u>\n",
         "Parse error: shader zPass: uniform line \"uniform float y\" has no ';'"},
        {"//<u>\nuniform float\nuniform float y;\n//</u>\n",
         "Parse error: shader zPass: uniform line \"uniform float\" is not \"<word> <type> <name>;\""},
        {"//<u>\nuniform\n//</u>\n", "Parse error: shader zPass: uniform line \"uniform\" is not \"<word> <type> <name>;\""},
        // A line of only tabs is passed over; an indented line after it is still refused.
        {"//<u>\n\t\t\n  uniform float x;\n//</u>\n",
         "Parse error:  (shader zPass, uniform line \"  uniform float x;\": no type after the first word; indent with "
         "tabs, not spaces)"},
        // A line of only spaces is indented too: its type comes out empty.
        {"//<u>\n   \nuniform float x;\n//</u>\n",
         "Parse error:  (shader zPass, uniform line \"   \": no type after the first word; indent with tabs, not spaces)"},
        {"//<u>\nuniform float x;\n", "Parse error: shader zPass: //<u> without //</u>"},
        {"void main(){}\n//<u>", "Parse error: shader zPass: //<u> without //</u>"},
    };
    // Each case runs in its own child process, because a refusal ends the process.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // The report must equal the message plus a line end, with nothing after it.
        EXPECT_FATAL(parseFatal(c.source), c.message);
    }
}
