#pragma once
// A named GL uniform buffer of float parameters read by the programs that declare a GLSL block of
// the same name. The values live here, where the main loop, the tweak bars and the parts write
// them in place; upload() sends them tightly packed, one float per member in the order added
// (std140 of a block of plain floats) into a buffer padded to whole vec4 slots. Each block takes
// the next free binding point when made.
// The GL buffer is never deleted.

#include <cstdint>
#include <string>
#include <vector>

struct TwBar;

// One parameter: its values start at value[0].
struct UniformBlockMember {
    std::string name;  // shown on the tweak bar
    int type;          // 0 float, 1 vec3, 2 vec4
    int count;         // floats it contributes to the buffer
    float value[16];
};

class UniformBlock {
public:
    std::string name;                         // the GLSL block name
    uint32_t buffer = 0;                      // GL uniform buffer
    int binding = 0;                          // uniform-buffer binding point
    std::vector<UniformBlockMember> members;  // in the order added
    std::vector<float> staging;               // packed image of the buffer

    // A block not made yet: name "Invalid", no GL buffer, no binding taken. Touches no GL.
    UniformBlock() : name("Invalid") {}
    // Makes the GL buffer and takes engine().nextUniformBlockBinding, which then advances.
    explicit UniformBlock(const std::string& blockName);

    // Appends a float member.
    void addFloat(const std::string& memberName, float value);
    // Packs the members and re-specifies the whole buffer, then binds it at `binding`.
    void upload();
    // Registers a title, one variable per member (name = block name + member name) and a separator.
    void addToTweakBar(TwBar* bar);
};
