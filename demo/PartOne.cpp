#include "demo/Demo.h"

#include "core/Log.h"
#include "core/TweakBar.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"
#include "scene/SceneImport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <string>

// Part one: paper cards on a floor and four credits plates fading in with their own tracks.
// Depth pre-pass, colour pass into the HDR target, ink edges blended over it, tone mapping to the
// screen, the mask on top. The part's clock is the music time itself.

namespace {

// Requested mesh data: position, UV0, normal, diffuse texture, adjacency, bounds.
const std::vector<int> kPartOneRequest = {RequestPosition, RequestUV0, RequestNormal, RequestDiffuseTexture,
                                          RequestAdjacency, RequestBounds};

// The four credits plates' own textures on material 0, slots 0 to 3.
const char* const kCreditsTextures[4][4] = {
    {"c1", "c2", "c3", "perlin"},
    {"g1", "g2", "g3", "perlin"},
    {"m1", "m2", "m3", "perlin"},
    {"mi1", "mi2", "mi3", "perlin"},
};

// Every plate and card is written to through material 0; a mesh without one cannot be shown.
void requireMaterial(const Mesh& mesh)
{
    if (mesh.materials.empty())
        errorLog << "part one: mesh " << mesh.name << " has no material" << std::endl;
}

// The transpose of the inverse of the upper-left 3 x 3 of a model-view matrix.
Mat3 normalMatrix(const Mat4& mv)
{
    return Mat3::transpose(Mat3::inverse(Mat3::fromMat4(mv)));
}

}  // namespace

void Demo::initPartOne()
{
    partOneScene = loadFbxScene("scenes/scene1u.fbx", engine.fbxManager);

    creditsShader = Shader("creditsShader", "same", "same");
    creditsShader.samplers = {Tex0, Tex1, Tex2, Tex3};

    modelTweakBar = TwNewBar("Model Tweak Bar");

    // Rows follow the plates ("ksywa1" code, "ksywa2" graphics, "ksywa3" music, "ksywa4" other).
    const char* const trackRows[4] = {"code", "gfx", "msx", "misc"};
    const int lookupOrder[4] = {0, 1, 3, 2};
    const char* const columns[3] = {"FadeOne", "FadeTwo", "FadeThree"};
    for (int row : lookupOrder)
        for (int c = 0; c < 3; ++c)
            creditFadeTracks[row][c] = engine.syncDevice->getTrack(std::string(trackRows[row]) + columns[c]);

    podlozeMesh.loadFromFbx(partOneScene, "podloze", 0, "null", "null", kPartOneRequest);
    podlozeMesh.linkShader(&diffuse);

    for (int i = 1; i <= 23; ++i) {
        Mesh& card = kartkiMeshes[i - 1];
        card.loadFromFbx(partOneScene, "kartki" + std::to_string(i), 0, "null", "null", kPartOneRequest);
        requireMaterial(card);
        card.linkShader(&zPass);
        card.linkShader(&diffuse);
        card.linkShader(&edgesScreenOne);
    }

    for (int k = 0; k < 4; ++k) {
        Mesh& plate = ksywaMeshes[k];
        plate.loadFromFbx(partOneScene, "ksywa" + std::to_string(k + 1), 0, "null", "null", kPartOneRequest);
        requireMaterial(plate);
        plate.linkShader(&zPass);
        plate.linkShader(&creditsShader);
        plate.linkShader(&edgesScreenOne);
        // The plate's own layers replace the scene's diffuse texture, whose GL texture goes with it.
        std::vector<Texture>& textures = plate.materials[0].textures;
        for (int slot = 0; slot < 4; ++slot) {
            textures[static_cast<size_t>(slot)] = Texture();
            textures[static_cast<size_t>(slot)].load(kCreditsTextures[k][slot], slot, false, false);
        }
    }

    partOneCamera.load(partOneScene, "Camera");
    partOneLight.load(partOneScene, "Light");

    logoMesh.loadFromFbx(partOneScene, "logo", 0, "null", "null", {RequestPosition});

    toneMappingParams.addToTweakBar(modelTweakBar);
}

void Demo::renderPartOne()
{
    const float t = engine.time;

    if (keyDown(GLFW_KEY_TAB)) {
        diffuse.reload();
        toneMaping.reload();
        edgesScreenOne.reload();
    }

    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glViewport(0, 0, engine.width, engine.height);

    partOneCamera.setPerspective(40.71f, engine.width, engine.height, 0.5f, 120.0f);
    const Mat4 p = partOneCamera.projection();
    const Mat4 v = partOneCamera.update(t);
    const LightState light = partOneLight.evaluate(t, v);
    diffuse.setLight("LightOne", light);

    // Depth pre-pass.
    glBindFramebuffer(GL_FRAMEBUFFER, zPassFbo.fbo);
    engine.currentFrameBuffer = &zPassFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Mesh& plate : ksywaMeshes) {
        plate.updateTweakBar(modelTweakBar);
        plate.setMatrixSet(plate.modelMatrix(t, false, false), v, p);
        plate.draw(zPass);
    }
    const Mat4 pv = mulMat4(p, v);
    for (Mesh& card : kartkiMeshes) {
        const Mat4 m = card.modelMatrix(t, false, false);
        card.setUniformMat4("mvpMat", mulMat4(pv, m));
        card.setUniformMat3("nMat", normalMatrix(mulMat4(v, m)));
        card.draw(zPass);
    }

    // Colour pass.
    glBindFramebuffer(GL_FRAMEBUFFER, mainHdrFbo.fbo);
    engine.currentFrameBuffer = &mainHdrFbo;
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_STENCIL_TEST);

    // The floor draws before "cMat" is set this frame: it sees last frame's value.
    {
        const Mat4 m = podlozeMesh.modelMatrix(t, false, false);
        const Mat4 mv = mulMat4(v, m);
        podlozeMesh.setUniformMat4("mvMat", mv);
        podlozeMesh.setUniformMat4("mvpMat", mulMat4(pv, m));
        podlozeMesh.setUniformMat3("nMat", normalMatrix(mv));
        podlozeMesh.draw(diffuse);
        podlozeMesh.updateTweakBar(modelTweakBar);
    }
    for (int k = 0; k < 4; ++k) {
        creditsShader.setLight("LightOne", light);
        creditsShader.setFloat("fadeOne", creditFadeTracks[k][0]->valueAt(engine.row));
        creditsShader.setFloat("fadeTwo", creditFadeTracks[k][1]->valueAt(engine.row));
        creditsShader.setFloat("fadeThree", creditFadeTracks[k][2]->valueAt(engine.row));
        ksywaMeshes[k].draw(creditsShader);
    }
    Mat4 cardModels[23];
    for (int i = 0; i < 23; ++i) {
        Mesh& card = kartkiMeshes[i];
        diffuse.setMat4("cMat", v);
        cardModels[i] = card.modelMatrix(t, false, false);
        const Mat4 mv = mulMat4(v, cardModels[i]);
        card.setUniformMat4("mvMat", mv);
        card.setUniformMat4("mvpMat", mulMat4(pv, cardModels[i]));
        card.setUniformMat3("nMat", normalMatrix(mv));
        card.draw(diffuse);
    }

    // Ink edges blended over the colour pass; their depth test reads the colour pass's depth.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    edgesScreenOne.setFloat("angleShading", 0.0f);
    edgesScreenOne.setVec3("edgeColour", {0.9f, 0.9f, 0.9f});
    edgesScreenOne.setFloat("depthOffset", 0.1f);
    for (Mesh& plate : ksywaMeshes)
        plate.draw(edgesScreenOne);
    for (int i = 0; i < 23; ++i) {
        Mesh& card = kartkiMeshes[i];
        card.setUniformMat4("vMat", v);
        card.setUniformMat4("pMat", p);
        card.setUniformMat4("mMat", cardModels[i]);
        Material& material = card.materials[0];
        material.edgeWidth = 0.005f;
        material.edgeOverhang = 0.01f;
        material.creaseThreshold = 0.9f;
        material.renderSilhouettes = 0.0f;
        card.draw(edgesScreenOne);
    }

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    toneMappingParams.upload();
    toneMaping.apply(mainHdrFbo);
    maskOverlay.draw();
}
