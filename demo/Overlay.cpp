/*
 * Loads an overlay's numbered frames and looks up its timeline tracks; each draw reads those
 * tracks at the engine's current row, picks a clamped frame, sets the shared program's uniforms
 * and draws one quad, then leaves a fixed GL state. init must run after the timeline device exists
 * and before any draw.
 */
#include "demo/Overlay.h"

#include "core/EngineState.h"
#include "core/FloatToInt.h"
#include "core/StaticOrder.h"
#include "core/timeline/SyncDevice.h"

#include <GL/glew.h>

#include <cstdint>
#include <utility>

Shader overlayShader STATIC_ORDER(kStaticOverlayShader);

int overlayFrameIndex(float trackValue, int frameCount)
{
    if (frameCount <= 0)
        return -1;
    const int n = truncateToInt(trackValue);  // INT_MIN for not-a-number and huge values
    // With 4 frames, 2.7 gives 2, -0.5 truncates to 0, and 9 clamps to 3.
    if (n < 0)
        return 0;
    if (n >= frameCount)
        return frameCount - 1;
    return n;
}

void Overlay::init(std::string overlayName, std::string basePath, int frameCount, bool plainOverlay)
{
    name = std::move(overlayName);
    // Only the first overlay builds the shared program; later ones reuse it.
    if (overlayShader.program == kNoProgram)
        overlayShader = Shader("overlay", "same", "same");

    frames.clear();
    // A zero or negative count leaves no frames, so draw returns early.
    frames.resize(static_cast<size_t>(frameCount > 0 ? frameCount : 0));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i].load(basePath + std::to_string(i), 0, false, false);

    SyncDevice& device = *engine().syncDevice;
    oNo = device.getTrack(name + "oNo");
    A = device.getTrack(name + "A");
    // A plain overlay leaves the seven other tracks null; draw reads them only when plain is
    // false.
    if (plainOverlay) {
        plain = true;
        return;
    }
    ccR = device.getTrack(name + "ccR");
    ccG = device.getTrack(name + "ccG");
    ccB = device.getTrack(name + "ccB");
    mX = device.getTrack(name + "mX");
    mY = device.getTrack(name + "mY");
    dX = device.getTrack(name + "dX");
    dY = device.getTrack(name + "dY");
}

void Overlay::draw()
{
    const double row = engine().row;
    const int frame = overlayFrameIndex(oNo->valueAt(row), static_cast<int>(frames.size()));
    if (frame < 0)
        return;

    overlayShader.bindStrokeTexture(frames[static_cast<size_t>(frame)]);
    const Vec3 colour = plain ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{ccR->valueAt(row), ccG->valueAt(row), ccB->valueAt(row)};
    overlayShader.setVec3("colorCorrection", colour);
    overlayShader.setFloat("transparency", A->valueAt(row));
    overlayShader.setFloat("moveX", plain ? 0.0f : mX->valueAt(row));
    overlayShader.setFloat("moveY", plain ? 0.0f : mY->valueAt(row));
    overlayShader.setFloat("divX", plain ? 1.0f : dX->valueAt(row));
    overlayShader.setFloat("divY", plain ? 1.0f : dY->valueAt(row));

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // The frames carry colour already multiplied by alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    glBindBuffer(GL_ARRAY_BUFFER, engine().quadVbo);
    // Each quad vertex is 20 bytes: three position floats, then two texture coordinates at byte
    // 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_TRUE, 20, reinterpret_cast<const void*>(uintptr_t{12}));
    glEnableVertexAttribArray(1);
    // Six vertices make the quad's two triangles.
    glDrawArrays(GL_TRIANGLES, 0, 6);

    // A fixed end state, whatever the caller had set.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}
