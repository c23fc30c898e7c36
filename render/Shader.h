#pragma once
// A GLSL program built from "shaders/<name>.vert", ".frag" and an optional ".geom", with what its
// sources declare in their annotation blocks: the vertex attributes ("//<attributes>" ...
// "//</attributes>", vertex source) and the per-mesh uniforms ("//<u>" ... "//</u>", any stage, one
// "uniform <type> <name>;" per line). The parts add the samplers and features mesh drawing needs.
//
// A Shader is a value: copies name the same GL program. Every program built lives until the process
// ends, the one a rebuild replaces included; only a rebuild that gives up deletes the objects it made
// (render/ProgramBuild.h). Building is a set-up step and its failures are fatal; reload() is the
// run-time rebuild that logs compile and link failures and keeps the running program.

#include "render/VectorMath.h"
#include "render/VertexAttributes.h"

#include <cstdint>
#include <string>
#include <vector>

struct LightState;
class Texture;

// What mesh drawing binds for each entry of Shader::samplers.
enum SamplerKind {
    Tex0 = 0,         // material texture 0
    Tex1 = 1,         // material texture 1
    Tex2 = 2,         // material texture 2
    Tex3 = 3,         // material texture 3
    Depth = 4,        // depth attachment of engine().currentFrameBuffer
    TexLightMap = 5,  // the material's lightmap
};

// Drawing features a part switches on for a Shader.
enum ShaderFeature {
    Adjacency = 0,  // draw as triangles with adjacency
};

// One vertex input of the attribute block.
struct ShaderAttribute {
    VertexAttributeType type;
    int components;  // floats per vertex
};

// One per-mesh uniform of a "//<u>" block.
struct UniformDecl {
    std::string name;
    int type;  // 0 float, 1 vec3, 2 vec4, 3 mat3, 4 mat4
};

constexpr uint32_t kNoProgram = 0xFFFFFFFFu;

class Shader {
public:
    uint32_t program;                         // GL program; kNoProgram for none
    std::string name;                         // vertex base name, e.g. "zPass"
    bool hasGeometry;                         // the program has a geometry stage
    std::vector<ShaderAttribute> attributes;  // in VertexAttributeType order
    std::vector<UniformDecl> uniforms;        // vertex block first, then fragment, then geometry
    std::vector<int> samplers;                // SamplerKind codes added by the parts
    std::vector<int> features;                // ShaderFeature codes added by the parts

    // No program, name "Invalid".
    Shader();
    // Builds from "shaders/" + names; "same" as fragment or geometry name means the vertex name.
    Shader(const std::string& vertexName, const std::string& fragmentName, const std::string& geometryName);

    // Rebuilds from the files of `name`; compile and link failures are logged and keep the program.
    void reload();
    // Appends the declarations of the first "//<u>" block of one stage's source.
    void parseUniforms(const std::string& text);

    // Makes this Shader's program current unless engine().currentShader already is this Shader.
    void makeCurrent();

    // Uniform setters: make this Shader current, then look the location up by name.
    void setMat4(const char* uniformName, const Mat4& m);              // not transposed
    void setMvMat3(const Mat3& m);                                     // nine elements as "mvMat"
    void setLight(const std::string& prefix, const LightState& light); // prefix.position, prefix.color
    void setVec3(const std::string& uniformName, const Vec3& v);
    void setFloat(const char* uniformName, float x);
    void bindStrokeTexture(const Texture& texture);                    // unit 0 as "TexStroke"
};
