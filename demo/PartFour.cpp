#include "demo/Demo.h"

#include "core/FixedSteps.h"
#include "core/TweakBar.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"
#include "demo/Greetings.h"
#include "demo/PartFour.h"
#include "particles/MeshSpawn.h"
#include "particles/ParticleKernels.h"
#include "scene/SceneImport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <string>
#include <vector>

// Part four: the greetings. Eight words of particles, scattered over the word meshes, slide in
// over a lit stage and are carried off by curl noise; the stage is drawn with ink edges and
// tone-mapped, the particles go straight onto the screen, the mask on top.

bool partFourFirstFrame = true;

namespace {

// One fixed step of the particles (the single-precision 1/60). A step of all eight words can cost
// more than the 1/60 s it simulates (on a CPU OpenCL device): the steps run under the frame's step
// budget, and where it runs out the words slow down instead of every frame growing longer.
constexpr float kStep = 1.0f / 60.0f;

DroppedStepsNote partFourDroppedSteps{"four"};

const char* const kGroupNames[8] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};

// A key of the window, or none while there is no window (the set-ups and renderers also run in
// tests without the program's window).
bool held(int key)
{
    return mainWindow() && keyDown(key);
}

}  // namespace

void spawnGreetGroups(Demo& d, bool setUp, float colourValue)
{
    // Entries no spawn reaches keep the previous group's points; before the first group they
    // hold hidden points rather than whatever memory had.
    std::vector<Vec4> positions(kGreetParticles, Vec4{0.0f, -100.0f, 0.0f, 0.0f});
    std::vector<Vec4> velocities(kGreetParticles, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<Vec4> data(kGreetParticles, Vec4{120.0f, 0.0f, 0.0f, 0.0f});
    for (int g = 1; g <= 8; ++g) {
        spawnParticlesFromMesh("greet" + std::to_string(g), kGreetParticles, positions.data(), d.partFourScene);
        if (setUp || g == 3)
            hideGreetRegion(g, positions.data(), kGreetParticles);
        ParticleBuffer& buffer = d.greetParticles.buffers[static_cast<size_t>(g - 1)];
        if (setUp)
            buffer.addSegment(kGreetParticles, positions.data(), velocities.data(), data.data());
        else
            buffer.uploadAll(positions.data(), velocities.data(), data.data());
        d.greetParticles.runAffector(d.setColorFromLifeKernel, g - 1, colourValue, Vec4{120.0f, 0.0f, 0.0f, 0.0f},
                                     Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void Demo::initPartFour()
{
    SyncDevice& device = *engine.syncDevice;
    for (int g = 0; g < 8; ++g) {
        groupDrawTracks[g] = device.getTrack(std::string("r") + kGroupNames[g]);
        groupStepTracks[g] = device.getTrack(std::string("d") + kGroupNames[g]);
    }

    greetShading = Shader("greetShading", "same", "same");
    greetShading.samplers.push_back(Tex0);
    edgesScreenTwo = Shader("edgesScreenTwo", "same", "same");
    edgesScreenTwo.samplers.push_back(Depth);
    edgesScreenTwo.features.push_back(Adjacency);

    partFourScene = loadFbxScene("scenes/scene4.fbx", engine.fbxManager);

    greetsMesh.loadFromFbx(partFourScene, "greets_1", 0, "null", "null",
                           {RequestPosition, RequestUV0, RequestNormal, RequestDiffuseTexture, RequestAdjacency,
                            RequestBounds});
    greetsMesh.linkShader(&zPass);
    greetsMesh.linkShader(&greetShading);
    greetsMesh.linkShader(&textureOnly);
    greetsMesh.linkShader(&edgesScreenTwo);

    for (int g = 0; g < 8; ++g)
        greetMeshes[g].loadFromFbx(partFourScene, "greet" + std::to_string(g + 1), 0, "null", "null",
                                   {RequestPosition});

    partFourLight.load(partFourScene, "Light");

    partFourCameras[0].load(partFourScene, "Camera_(1)");
    partFourCameras[1].load(partFourScene, "Camera_(2)");
    for (Camera& camera : partFourCameras)
        camera.setPerspective(60.0f, engine.width, engine.height, 0.001f, 1000.0f);
    partFourCameraList.push_back(&partFourCameras[0]);
    partFourCameraList.push_back(&partFourCameras[1]);

    sceneFourBar = TwNewBar("Scene four");

    greetParticles.init("spriteTwo", "particle", "null");
    for (const char* name : kGroupNames)
        greetParticles.addBuffer(name, kGreetParticles);

    spawnGreetGroups(*this, true, 0.0f);

    for (int g = 0; g < 8; ++g)
        groupXPosTracks[g] = device.getTrack("XPosGroup" + std::to_string(g + 1));
}

void Demo::renderPartFour()
{
    const float t = engine.time - 96.0f;
    const double row = engine.row;

    if (held(GLFW_KEY_TAB)) {
        edgesScreenTwo.reload();
        greetShading.reload();
    }

    if (held(GLFW_KEY_LEFT_CONTROL)) {
        spawnGreetGroups(*this, false, engine.deltaTime);
        engine.accumulatedTime = 0.0f;
    }

    // Whatever piled up while other parts ran (or while loading) is not caught up: the words
    // start where they were scattered.
    if (partFourFirstFrame) {
        partFourFirstFrame = false;
        engine.accumulatedTime = 0.0f;
    }

    const StepBudget budget{kStep, kStepBudgetSeconds, steadySeconds, glWaitSeconds};
    const StepsTaken taken = takeFixedSteps(engine.accumulatedTime, budget, [&] {
        curlNoise.update(engine.deltaTime);
        for (int g = 0; g < 8; ++g) {
            if (!(groupStepTracks[g]->valueAt(row) > 0.5f))
                continue;
            greetParticles.clearForces(g);
            greetParticles.runAffector(setLifeRandomizedLimiterKernel, g, engine.deltaTime,
                                       Vec4{6.0f, 0.003921568f, 0.0f, 2.0f}, Vec4{999.0f, 0.0f, 0.0f, 0.0f});
            greetParticles.applyCurl(g, curlNoise, 0.05f, 1.0f, 1.0f, 0.3f);
            greetParticles.updatePositions(g, kStep, Vec4{999.0f, 0.0f, 0.0f, 0.0f});
            greetParticles.runAffector(setColorFromLifeKernel, g, engine.deltaTime, Vec4{5.0f, 0.0f, 0.0f, 0.0f},
                                       Vec4{0.0f, 0.0f, 0.0f, 0.0f});
        }
    });
    noteDroppedSteps(partFourDroppedSteps, taken);

    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    partFourCurrentCamera = greetCameraIndex(curCamTrack->valueAt(row));
    Camera& camera = *partFourCameraList[static_cast<size_t>(partFourCurrentCamera)];
    const Mat4 P = camera.projection();
    const Mat4 V = camera.update(t);

    // The light stands still in this part: a lamp at the scene point (0, 0, -1), behind the words.
    LightState light{};
    light.direction = mulMat4Vec4(V, Vec4{0.0f, 0.0f, -1.0f, 1.0f});
    light.colour = {partFourLight.colour.x * partFourLight.intensity, partFourLight.colour.y * partFourLight.intensity,
                    partFourLight.colour.z * partFourLight.intensity};
    light.intensity = partFourLight.intensity * partFourLight.factor;
    greetShading.makeCurrent();
    greetShading.setLight("LightOne", light);

    greetsMesh.setMatrixSet(greetsMesh.modelMatrix(t, false, false), V, P);

    // No viewport here: the one in force is the window's, left by the previous frame's screen pass.
    glBindFramebuffer(GL_FRAMEBUFFER, zPassFbo.fbo);
    engine.currentFrameBuffer = &zPassFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    greetsMesh.draw(zPass);
    greetsMesh.updateTweakBar(sceneFourBar);

    glBindFramebuffer(GL_FRAMEBUFFER, mainHdrFbo.fbo);
    engine.currentFrameBuffer = &mainHdrFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    greetsMesh.draw(greetShading);

    // The edges test against the colour pass's own depth, which nothing writes while they draw.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    edgesScreenTwo.setFloat("depthOffset", 1e-6f);
    edgesScreenTwo.setVec3("edgeColour", Vec3{0.0f, 0.0f, 0.0f});
    greetsMesh.draw(edgesScreenTwo);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glViewport(0, 0, engine.width, engine.height);
    toneMaping.apply(mainHdrFbo);

    // The particles go onto the tone-mapped screen: tested against the just-cleared depth, never
    // writing it, so every word shows through every other.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Shader& sprite = greetParticles.shader;
    sprite.makeCurrent();
    glUseProgram(sprite.program);
    sprite.bindStrokeTexture(greetParticles.textures[0]);
    sprite.setFloat("halfSize", 0.17f);
    sprite.setMat4("pMat", P);
    for (int g = 0; g < 8; ++g) {
        if (!(groupDrawTracks[g]->valueAt(row) > 0.5f))
            continue;
        sprite.setMat4("mvMat", mulMat4(V, greetGroupPlacement(g + 1, groupXPosTracks[g]->valueAt(row))));
        glBindBuffer(GL_ARRAY_BUFFER, greetParticles.buffers[static_cast<size_t>(g)].vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        glDrawArrays(GL_POINTS, 0, kGreetParticles);
    }

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    maskOverlay.draw();
}
