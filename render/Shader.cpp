/*
 * A Shader compiles its vertex, fragment and optional geometry stages from "shaders/" through
 * ProgramBuild and links them. The constructor reads which vertex attributes the program takes
 * from the vertex source's attribute block, and reads uniform declarations from each source's
 * //<u> block. reload recompiles the same files and swaps the new program in only when it links.
 * Every set function first makes the program current, tracked in engine().currentShader so that
 * repeated calls on one shader skip glUseProgram, and it looks up the uniform location by name on
 * every call.
 */
#include "render/Shader.h"

#include "core/EngineState.h"
#include "core/Log.h"
#include "render/LightState.h"
#include "render/ProgramBuild.h"
#include "render/TextFile.h"
#include "render/Texture.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

// The report heading of a stage that did not compile.
const char* const kCompileFailures[3] = {"Failed to compile vertex shader:\n", "Failed to compile fragment shader:\n",
                                         "Failed to compile geometry shader:\n"};
// This table is indexed by stage number in step with kCompileFailures: 0 vertex, 1 fragment, 2
// geometry.
const GLenum kStageKinds[3] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};

GLuint compile(ProgramBuild& build, int stage, const std::string& path, const std::string& source)
{
    return compileStage(build, kStageKinds[stage], path, source, kCompileFailures[stage]);
}

// "same" reuses the vertex name: Shader("water", "same", "same") reads water.vert, water.frag and
// water.geom.
std::string stageBaseName(const std::string& given, const std::string& vertexName)
{
    return given == "same" ? vertexName : given;
}

// The attribute block of a vertex source: the text between the line of the opening tag and the
// line end before the closing tag.
std::string attributeBlock(const std::string& source, const std::string& shaderName)
{
    static const std::string open = "//<attributes>";
    static const std::string close = "//</attributes>";
    const size_t a = source.find(open);
    const size_t b = source.find(close);
    if (a == std::string::npos || b == std::string::npos || b < a + open.size())
        errorLog << "Shader " << shaderName << ": the vertex source needs a " << open << " ... " << close
                 << " block" << std::endl;
    // With the opening tag at offset 10, its 14 characters end at 24, the line end, so the block
    // starts at 25. The substring then stops before the line end that precedes the closing tag.
    const size_t start = a + open.size() + 1;  // past the tag's line end
    // A closing tag on the line right after the opening one puts b at start, giving an empty block
    // and so no attributes.
    if (b <= start)
        return std::string();
    return source.substr(start, b - 1 - start);
}

}  // namespace

Shader::Shader() : program(kNoProgram), name("Invalid"), hasGeometry(false) {}

Shader::Shader(const std::string& vertexName, const std::string& fragmentName, const std::string& geometryName)
    : program(kNoProgram), hasGeometry(false)
{
    infoLog << "Compiling shader: " << vertexName << std::endl;
    const std::string fragmentBase = stageBaseName(fragmentName, vertexName);
    const std::string geometryBase = stageBaseName(geometryName, vertexName);
    name = vertexName;

    const std::string vertexPath = "shaders/" + vertexName + ".vert";
    const std::string vertexSource = readTextFile(vertexPath, true);
    const std::string block = attributeBlock(vertexSource, name);
    // An attribute counts when its name appears anywhere in the block as a substring. Attributes
    // are stored in type order, not in the order the source lists them.
    for (int type = 0; type < kVertexAttributeTypeCount; ++type)
        if (block.find(vertexAttributeNames[type]) != std::string::npos)
            attributes.push_back({static_cast<VertexAttributeType>(type), vertexAttributeComponents[type]});
    // With FatalAtLink, every stage is compiled and its compiler text logged first, so errors in
    // several stages are all named in the single report that the failed link gives.
    ProgramBuild build{BuildFailure::FatalAtLink, "Shader " + name, {}, {}};
    compile(build, 0, vertexPath, vertexSource);

    const std::string fragmentPath = "shaders/" + fragmentBase + ".frag";
    const std::string fragmentSource = readTextFile(fragmentPath, true);
    compile(build, 1, fragmentPath, fragmentSource);

    const std::string geometryPath = "shaders/" + geometryBase + ".geom";
    // The geometry file is optional here: empty text from it means the program has no geometry
    // stage.
    const std::string geometrySource = readTextFile(geometryPath, false);
    hasGeometry = !geometrySource.empty();
    if (hasGeometry)
        compile(build, 2, geometryPath, geometrySource);

    program = linkStages(build, "Failed to link shader:\n");

    // Uniforms are parsed from all three sources, so a name declared in two stages appears twice
    // in uniforms.
    parseUniforms(vertexSource);
    parseUniforms(fragmentSource);
    if (hasGeometry)
        parseUniforms(geometrySource);
}

void Shader::reload()
{
    // Reload uses the vertex name for every stage, not the fragment and geometry names given to
    // the constructor.
    const std::string base = "shaders/" + name;
    ProgramBuild build{BuildFailure::Logged, "Shader " + name, {}, {}};
    // Each early return keeps the program in use; the failed build has already deleted the stages
    // it made.
    if (!compile(build, 0, base + ".vert", readTextFile(base + ".vert", true)))
        return;
    if (!compile(build, 1, base + ".frag", readTextFile(base + ".frag", true)))
        return;
    const std::string geometrySource = readTextFile(base + ".geom", false);
    hasGeometry = !geometrySource.empty();
    if (hasGeometry && !compile(build, 2, base + ".geom", geometrySource))
        return;
    const GLuint rebuilt = linkStages(build, "Failed to link shader:\n");
    if (!rebuilt)
        return;
    infoLog << "Reloaded shader" << name << std::endl;
    program = rebuilt;
}

void Shader::parseUniforms(const std::string& text)
{
    static const std::string open = "//<u>";
    static const std::string close = "//</u>";
    const size_t a = text.find(open);
    if (a == std::string::npos)
        return;
    // The closing tag is searched for only after the opening one, so a stray closing tag earlier
    // in the text is not matched.
    const size_t b = text.find(close, a + open.size());
    if (b == std::string::npos)
        errorLog << "Parse error: shader " << name << ": " << open << " without " << close << std::endl;
    // The block runs from after the opening tag's line end to before the closing tag's line.
    const size_t start = a + open.size() + 1;
    if (b <= start)
        return;
    const std::string block = text.substr(start, b - 1 - start);

    // Each declaration must sit on one line; a line that lacks a part of "<word> <type> <name>;" is
    // refused here rather than letting the scan run on into the next line or past the block.
    size_t i = 0;
    // Worked line: in "\tuniform float time;" the first space is at 8 and the second at 14, giving
    // the type "float" from 9 to 13, the semicolon at 19 and the name "time" from 15 to 18.
    for (;;) {
        i = block.find_first_not_of('\n', i);  // empty lines before a declaration are harmless
        if (i == std::string::npos)
            return;
        // A last line without a newline ends at the block's end, so the final declaration is read
        // as well.
        const size_t lineEnd = std::min(block.find('\n', i), block.size());
        const std::string line = block.substr(i, lineEnd - i);
        // A line of only tabs holds no declaration either (the scan for the space after the first
        // word passes over it). A line with a space before its first word, one of only spaces
        // included, has an empty type and is refused below.
        if (line.find_first_not_of('\t') == std::string::npos) {
            if (lineEnd == block.size())
                return;
            i = lineEnd + 1;
            continue;
        }
        const size_t typeStart = line.find(' ');
        const size_t typeEnd = typeStart == std::string::npos ? std::string::npos : line.find(' ', typeStart + 1);
        if (typeEnd == std::string::npos)
            errorLog << "Parse error: shader " << name << ": uniform line \"" << line
                     << "\" is not \"<word> <type> <name>;\"" << std::endl;
        const std::string type = line.substr(typeStart + 1, typeEnd - typeStart - 1);
        // The texts the shader's author is used to come first; where and why follow.
        const std::string where = " (shader " + name + ", uniform line \"" + line + "\"";
        if (type.empty())
            errorLog << "Parse error: " << type << where << ": no type after the first word; indent with tabs, not spaces)"
                     << std::endl;
        // Only types starting with f, v or m pass on to the exact match below.
        if (type[0] != 'f' && type[0] != 'v' && type[0] != 'm')
            errorLog << "Parse error: " << type << where << ")" << std::endl;
        const size_t semicolon = line.find(';', typeEnd + 1);
        if (semicolon == std::string::npos)
            errorLog << "Parse error: shader " << name << ": uniform line \"" << line << "\" has no ';'" << std::endl;
        const std::string uniformName = line.substr(typeEnd + 1, semicolon - typeEnd - 1);
        int code = -1;
        // The codes are 0 float, 1 vec3, 2 vec4, 3 mat3, 4 mat4, which is not the order they are
        // tested in.
        if (type == "float")
            code = 0;
        else if (type == "vec3")
            code = 1;
        else if (type == "mat3")
            code = 3;
        else if (type == "mat4")
            code = 4;
        else if (type == "vec4")
            code = 2;
        else
            errorLog << "Unrecognized uniform type :" << type << where << ")" << std::endl;
        uniforms.push_back({uniformName, code});

        // Anything after the ';' on the line, trailing spaces or a comment included, is refused.
        if (semicolon + 1 != line.size())
            errorLog << "EOL Parse error: " << uniformName << where << ": text after the ';')" << std::endl;
        // The scan ends when this was the last line or when only a final newline follows it.
        if (lineEnd == block.size() || lineEnd + 1 == block.size())
            return;
        i = lineEnd + 1;
    }
}

// A pass's apply clears currentShader, so the next call here binds this program again.
void Shader::makeCurrent()
{
    if (engine().currentShader == this)
        return;
    engine().currentShader = this;
    glUseProgram(program);
}

void Shader::setMat4(const char* uniformName, const Mat4& m)
{
    makeCurrent();
    glUniformMatrix4fv(glGetUniformLocation(program, uniformName), 1, GL_FALSE, m.m);
}

// The matrix is copied column by column, nine[3c + r] holding row r of column c, which is the
// column-major layout GL reads with transpose off. So m.at(0, 1) lands in nine[3].
void Shader::setMvMat3(const Mat3& m)
{
    makeCurrent();
    float nine[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            nine[3 * c + r] = m.at(r, c);
    glUniformMatrix3fv(glGetUniformLocation(program, "mvMat"), 1, GL_FALSE, nine);
}

// Only the direction's x, y and z and the colour are sent; intensity and direction.w are not.
void Shader::setLight(const std::string& prefix, const LightState& light)
{
    makeCurrent();
    glUniform3f(glGetUniformLocation(program, (prefix + ".position").c_str()), light.direction.x, light.direction.y,
                light.direction.z);
    glUniform3f(glGetUniformLocation(program, (prefix + ".color").c_str()), light.colour.x, light.colour.y,
                light.colour.z);
}

void Shader::setVec3(const std::string& uniformName, const Vec3& v)
{
    makeCurrent();
    glUniform3f(glGetUniformLocation(program, uniformName.c_str()), v.x, v.y, v.z);
}

void Shader::setFloat(const char* uniformName, float x)
{
    makeCurrent();
    glUniform1f(glGetUniformLocation(program, uniformName), x);
}

// The stroke texture always uses unit 0, made active before the bind, and "TexStroke" is pointed
// at that unit.
void Shader::bindStrokeTexture(const Texture& texture)
{
    glActiveTexture(GL_TEXTURE0);
    makeCurrent();
    glUniform1i(glGetUniformLocation(program, "TexStroke"), 0);
    glBindTexture(GL_TEXTURE_2D, texture.id);
}
