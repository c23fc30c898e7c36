/*
 * Sets up the shared post-processing pieces: the six vertices of kQuad go into a static GL buffer
 * stored on the engine, and the vertex shader in shaders/postProcess.vert is read and compiled
 * under a build record marked fatal on failure.
 */
#include "demo/Demo.h"

#include "render/ProgramBuild.h"
#include "render/TextFile.h"

#include <GL/glew.h>

namespace {

// Two counter-clockwise triangles over the viewport: x, y, z, u, v per vertex.
const float kQuad[6 * 5] = {
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
    1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
    1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
    -1.0f, 1.0f, 0.0f, 0.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
};

}  // namespace

void Demo::createPostProcessQuad()
{
    glGenBuffers(1, &engine.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, engine.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // One path both names the file that is read and goes to the compile call beside its text.
    const std::string path = "shaders/postProcess.vert";
    ProgramBuild build{BuildFailure::Fatal, "Post processing vertex shader", {}, {}};
    engine.postProcessVertexShader =
        compileStage(build, GL_VERTEX_SHADER, path, readTextFile(path, true), "Failed to compile vertex shader:\n");
}
