#pragma once
// A full-screen pass: the fragment shader "shaders/<name>.frag" linked with the shared pass vertex
// shader (engine().postProcessVertexShader) and drawn as engine().quadVbo into whatever target the
// caller has bound. Its images come from a source framebuffer's attachments chosen by kind
// ("Color" on unit 0 for COLOR8 or COLOR16, "Depth" on unit 1), its own 3D look-up textures
// ("Tex3D<i>" on unit 10 + i) and uniform blocks matched by name. The blocks are not owned. Every
// program built and every look-up texture lives until the process ends; only a rebuild that gives
// up deletes the objects it made (render/ProgramBuild.h).

#include "render/Texture3D.h"

#include <cstdint>
#include <string>
#include <vector>

class FrameBuffer;
class UniformBlock;

class PostProcess {
public:
    std::string name;                      // pass name and base name of its fragment source
    uint32_t program = 0;                  // GL program
    std::vector<int> inputs;               // FboAttachmentKind values, bound in this order
    std::vector<UniformBlock*> blocks;     // not owned
    std::vector<Texture3D> lookupTextures; // sampled as "Tex3D" + index

    // Builds the pass; a missing source or a compile or link failure is fatal.
    void create(const std::string& passName, const std::vector<int>& passInputs);
    // Rebuilds from the same file; compile and link failures are logged and keep the program.
    void reload();
    // Appends a block the pass uploads and binds on every run.
    void addUniformBlock(UniformBlock* block);
    // Appends and loads a look-up strip from "textures/" + fileName.
    void addTexture3D(const std::string& fileName);
    // Draws the pass once with source's attachments; the caller has bound the target and viewport.
    void apply(const FrameBuffer& source);
};
