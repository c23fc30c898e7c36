#include "demo/Demo.h"

#include "core/FloatToInt.h"
#include "core/TweakBar.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"
#include "scene/SceneImport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cmath>

// Part three: the pistol, cel-shaded in front of the backdrop, inked twice (creases everywhere,
// a light silhouette only outside the pistol, kept there by a stencil mark), with two muzzle
// flashes pulsed by tracks. Everything is drawn at the window size / 0.7 and brought down to the
// window by the tone-mapping pass.

namespace {

// Width of the outer silhouette line, as a share of the viewport height; on the "Scene Three" bar.
float silhouettesWidth = 0.004f;

// The part's clock starts at this music time.
constexpr float kPartThreeStart = 72.0f;

// The divisor the "2X SSAA" framebuffers were made with.
constexpr float kSupersampleDivisor = 0.7f;

// The side flash is turned a quarter round its x axis while the part's clock is inside this window.
constexpr float kFlashTurnFrom = 12.0f;
constexpr float kFlashTurnTo = 13.0f;
constexpr float kFlashTurnAngle = 1.570795f;

// The edge values one ink pass writes into every material of the pistol.
struct EdgePass {
    float renderSilhouettes;
    float edgeWidth;
    float creaseThreshold;
    float depthOffset;
    Vec3 edgeColour;
};

void writeEdgeValues(Mesh& mesh, const EdgePass& pass)
{
    for (Material& m : mesh.materials) {
        m.renderSilhouettes = pass.renderSilhouettes;
        m.edgeWidth = pass.edgeWidth;
        m.creaseThreshold = pass.creaseThreshold;
    }
}

void setEdgeUniforms(Shader& edges, const EdgePass& pass)
{
    edges.setFloat("edgesOffset", 1.0f);
    edges.setFloat("depthOffset", pass.depthOffset);
    edges.setVec3("edgeColour", pass.edgeColour);
}

// Rotation about x by the angle, its sine and cosine taken in double precision.
Mat4 rotationAboutX(float angle)
{
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    return Mat4{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

}  // namespace

void Demo::initPartThree()
{
    sceneThreeBar = TwNewBar("Scene Three");
    backgroundOverlay.init("background", "overlays/test", 1, false);
    partThreeScene = loadFbxScene("scenes/scene3.fbx", engine.fbxManager);

    puffMesh.loadFromFbx(partThreeScene, "puff1", 0, "null", "null",
                         {RequestPosition, RequestUV0, RequestDiffuseTexture});

    const std::vector<int> full = {RequestPosition, RequestUV0,       RequestNormal,
                                   RequestDiffuseTexture, RequestAdjacency, RequestBounds};
    berettaMesh.loadFromFbx(partThreeScene, "BERETTA", 0, "puff1", "null", full);
    berettaMesh.linkShader(&zPass);
    berettaMesh.linkShader(&textureOnly);
    berettaMesh.linkShader(&celShading);
    berettaMesh.linkShader(&edgesScreenOne);
    berettaMesh.updateTweakBar(sceneThreeBar);

    flashLeftMesh.loadFromFbx(partThreeScene, "flash_left", 0, "BERETTA", "puff1", full);
    flashLeftMesh.linkShader(&textureOnly);
    flashFrontMesh.loadFromFbx(partThreeScene, "flash_front", 0, "BERETTA", "puff1", full);
    flashFrontMesh.linkShader(&textureOnly);

    partThreeCamera.load(partThreeScene, "Camera");
    partThreeCamera.setPerspective(40.0f, engine.width, engine.height, 0.01f, 20.0f);
    partThreeLight.load(partThreeScene, "Light");

    muzzleFlashOneTrack = engine.syncDevice->getTrack("MuzzleFlashOne");
    muzzleFlashTwoTrack = engine.syncDevice->getTrack("MuzzleFlashTwo");

    TwAddVarRW(sceneThreeBar, "Silhouettes width", TW_TYPE_FLOAT, &silhouettesWidth,
               "label='Silhouettes width' step=0.001");
    toneMappingParams.addToTweakBar(sceneThreeBar);
}

void Demo::renderPartThree()
{
    // Tests drive the renderer without the program's window, so there is no key to poll then.
    if (mainWindow() != nullptr && keyDown(GLFW_KEY_TAB)) {
        celShading.reload();
        edgesScreenOne.reload();
        overlayShader.reload();
    }
    berettaMesh.updateTweakBar(sceneThreeBar);

    const float t = static_cast<float>(engine.time - kPartThreeStart);

    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    const Mat4 p = partThreeCamera.projection();
    const Mat4 v = partThreeCamera.update(t);
    celShading.setLight("LightOne", partThreeLight.evaluate(t, v));

    // Depth pre-pass, supersampled.
    glBindFramebuffer(GL_FRAMEBUFFER, ssaaZPassFbo.fbo);
    engine.currentFrameBuffer = &ssaaZPassFbo;
    // The same truncated size the supersampled framebuffers were made with.
    glViewport(0, 0, truncateToInt(static_cast<float>(engine.width) / kSupersampleDivisor),
               truncateToInt(static_cast<float>(engine.height) / kSupersampleDivisor));
    glClearStencil(255);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    const Mat4 puff = puffMesh.modelMatrix(t, false, false);
    const Mat4 beretta = berettaMesh.modelMatrix(t, false, false);
    const Mat4 m = mulMat4(puff, beretta);
    berettaMesh.setMatrixSet(m, v, p);
    berettaMesh.draw(zPass);

    // Colour pass into the supersampled HDR target; the viewport stays supersampled.
    glBindFramebuffer(GL_FRAMEBUFFER, ssaaMainHdrFbo.fbo);
    engine.currentFrameBuffer = &ssaaMainHdrFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Stencil 1 wherever the pistol covers a pixel; colour and depth stay as cleared.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    berettaMesh.setMatrixSet(m, v, p);
    berettaMesh.draw(zPass);

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    berettaMesh.setMatrixSet(m, v, p);

    backgroundOverlay.draw();
    berettaMesh.draw(celShading);

    // Ink: dark creases over and around the pistol, then a pale silhouette kept outside it.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The ink tests itself against the pistol's depth. The colour target's own depth texture is
    // attached to the framebuffer being drawn into, and sampling it there is a feedback loop GL
    // leaves undefined (llvmpipe under load then drops or adds stray line pixels); the pre-pass
    // target holds the same depth, drawn from the same geometry with the same matrices.
    engine.currentFrameBuffer = &ssaaZPassFbo;
    const EdgePass creases{0.0f, 0.0017f, 0.45f, 1e-7f, {0.0f, 0.0f, 0.0f}};
    writeEdgeValues(berettaMesh, creases);
    setEdgeUniforms(edgesScreenOne, creases);
    berettaMesh.draw(edgesScreenOne);

    const EdgePass silhouettes{2.0f, silhouettesWidth, 3.0f, 0.0001f, {0.8f, 0.8f, 0.8f}};
    writeEdgeValues(berettaMesh, silhouettes);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
    setEdgeUniforms(edgesScreenOne, silhouettes);
    berettaMesh.draw(edgesScreenOne);

    engine.currentFrameBuffer = &ssaaMainHdrFbo;
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    // Muzzle flashes: their own transforms under the pistol's and the puff's.
    const Mat4 pvPuffBeretta = mulMat4(mulMat4(mulMat4(p, v), puff), beretta);
    Mat4 flash = flashLeftMesh.modelMatrix(t, false, false);
    if (t > kFlashTurnFrom && t < kFlashTurnTo)
        flash = mulMat4(flash, rotationAboutX(kFlashTurnAngle));
    flashLeftMesh.setUniformMat4("mvpMat", mulMat4(pvPuffBeretta, flash));
    const float flashOne = muzzleFlashOneTrack->valueAt(engine.row);
    textureOnly.setFloat("transparency", flashOne);
    if (flashOne > 0.0f)
        flashLeftMesh.draw(textureOnly);

    flash = flashFrontMesh.modelMatrix(t, false, false);
    flashFrontMesh.setUniformMat4("mvpMat", mulMat4(pvPuffBeretta, flash));
    textureOnly.setFloat("transparency", muzzleFlashTwoTrack->valueAt(engine.row));
    flashFrontMesh.draw(textureOnly);

    glDisable(GL_BLEND);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(0, 0, engine.width, engine.height);
    toneMaping.apply(ssaaMainHdrFbo);
    maskOverlay.draw();
}
