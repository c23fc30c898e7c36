#include "render/UniformBlock.h"

#include "core/EngineState.h"
#include "core/TweakBar.h"

#include <GL/glew.h>

UniformBlock::UniformBlock(const std::string& blockName) : name(blockName)
{
    GLuint id = 0;
    glGenBuffers(1, &id);
    buffer = id;
    binding = engine().nextUniformBlockBinding++;
}

void UniformBlock::addFloat(const std::string& memberName, float value)
{
    UniformBlockMember member{memberName, 0, 1, {}};
    member.value[0] = value;
    members.push_back(member);
    staging.push_back(0.0f);
}

void UniformBlock::upload()
{
    size_t at = 0;
    for (const UniformBlockMember& member : members)
        for (int i = 0; i < member.count; ++i)
            staging[at++] = member.value[i];
    // A block of floats takes a whole number of vec4 slots in std140 (a block of five floats is 32
    // bytes); a buffer smaller than the block leaves the shader reading past its end, which GL leaves
    // undefined. The buffer store is therefore made anew at the padded size and the floats written in.
    const size_t bytes = staging.size() * sizeof(float);
    const size_t padded = (bytes + 15) / 16 * 16;
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(padded), nullptr, GL_DYNAMIC_DRAW);
    if (bytes > 0)
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging.data());
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void UniformBlock::addToTweakBar(TwBar* bar)
{
    TwAddButton(bar, name.c_str(), nullptr, nullptr, ("label='" + name + "'").c_str());
    for (UniformBlockMember& member : members) {
        const std::string variable = name + member.name;
        const std::string label = "label='" + member.name + "'";
        if (member.type == 0)
            TwAddVarRW(bar, variable.c_str(), TW_TYPE_FLOAT, member.value, (label + " step=0.01").c_str());
        else if (member.type == 1)
            TwAddVarRW(bar, variable.c_str(), TW_TYPE_COLOR3F, member.value, label.c_str());
        else if (member.type == 2)
            TwAddVarRW(bar, variable.c_str(), TW_TYPE_COLOR4F, member.value, label.c_str());
    }
    TwAddSeparator(bar, (name + "sep").c_str(), nullptr);
}
