#include "demo/Demo.h"

#include <GL/glew.h>

// Part five: the still picture, drawn into the HDR target, tone-mapped to the screen, under the mask.

void Demo::initPartFive()
{
    pictureOverlay.init("picture", "overlays/partFive", 1, false);
}

void Demo::renderPartFive()
{
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    // The viewport in force is the window's, left by the previous frame's screen pass.
    glBindFramebuffer(GL_FRAMEBUFFER, mainHdrFbo.fbo);
    engine.currentFrameBuffer = &mainHdrFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    pictureOverlay.draw();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(0, 0, engine.width, engine.height);
    toneMaping.apply(mainHdrFbo);
    maskOverlay.draw();
}
