#include "demo/PartTwo.h"

#include "core/FixedSteps.h"
#include "core/FloatToInt.h"
#include "core/Log.h"
#include "core/TweakBar.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"
#include "demo/Demo.h"
#include "particles/Affectors.h"
#include "particles/ParticleKernels.h"
#include "scene/NodeAnimation.h"
#include "scene/SceneImport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// Part two: the night city under nine cameras, five rockets and their smoke trails, drawn as
// cel-shaded sprites made once from a generated puff.

float partTwoGravity[4] = {0.0f, -0.01f, 0.0f, 0.0f};
DroppedStepsNote partTwoDroppedSteps{"two"};

namespace {

// The window's aspect ratio. Taken as the quotient of the whole numbers it would be 1 for
// 1280 x 720, and every camera of the part would stretch the city sideways on a wide window.
float windowAspect()
{
    return static_cast<float>(engine().width) / static_cast<float>(engine().height);
}

constexpr float kMissileStep = 0.00625f;  // 1/160 s
constexpr float kSimulationStart = 17.0f; // part time
constexpr float kRocketsVisible = 40.0f;  // music time
constexpr int kGeneratorSize = 64;

const std::vector<int> kRocketList = {RequestPosition, RequestUV0, RequestNormal, RequestDiffuseTexture,
                                      RequestAdjacency, RequestBounds};
const std::vector<int> kCityList = {RequestPosition, RequestUV0,  RequestNormal,  RequestDiffuseTexture,
                                    RequestAdjacency, RequestBounds, RequestLightmap};
const std::vector<int> kGeneratorList = {RequestPosition, RequestNormal};

// The eight building groups in drawing order.
std::array<std::span<Mesh>, 8> buildingGroups(Demo& d)
{
    return {d.buildingGroupOne, d.buildingGroupTwo, d.buildingGroupThree, d.buildingGroupFour,
            d.buildingGroupFive, d.buildingGroupSix, d.buildingGroupSeven, d.buildingGroupEight};
}

Mat4 buildingMatrix(const Mesh& mesh, float t)
{
    return mesh.modelMatrix(t, true, false);
}

// The rockets are modelled at half the size the show wants them.
Mat4 rocketMatrix(const Mesh& mesh, float t)
{
    return scale({2.0f, 2.0f, 2.0f}, mesh.modelMatrix(t, false, true));
}

// The ground follows its node's position only, a little lower, unrotated and six times larger.
Mat4 groundMatrix(const Mesh& mesh, float t)
{
    Mat4 m = mesh.modelMatrix(t, false, false);
    m.m[13] = m.m[13] - 0.1f;
    Mat4::fromMat3(m, Mat3::fromEulerDegrees(0.0f, 0.0f, 0.0f));
    return scale({6.0f, 6.0f, 6.0f}, m);
}

// The sky dome never moves: laid on its side, five times larger, just under the ground.
Mat4 skydomeMatrix()
{
    Mat3 r = Mat3::fromEulerDegrees(0.0f, -90.0f, 0.0f);
    for (float& x : r.m)
        x = x * 5.0f;
    Mat4 m{};
    Mat4::fromMat3(m, r);
    m.m[12] = 0.0f;
    m.m[13] = -1.0f;
    m.m[14] = 0.0f;
    m.m[15] = 1.0f;
    return m;
}

// Texture of colour attachment `index` of a framebuffer.
GLuint colourTexture(const FrameBuffer& fbo, int index)
{
    for (const FboAttachment& a : fbo.attachments)
        if (a.kind != DEPTH && a.colourIndex == index)
            return a.texture;
    errorLog << "part two: " << fbo.name << " has no colour attachment " << index << std::endl;
    return 0;
}

// Tab: the part's mesh programs are built again from their files; the backlog of steps is dropped.
void rebuildOnTab(Demo& d)
{
    d.engine.accumulatedTime = 0.0f;
    d.celShadingLightmap.reload();
    d.edgesScreen.reload();
}

// Fixed steps over the accumulated time; before the launch they only drain it. Each step emits at
// its own moment inside the frame, the oldest first.
void stepMissiles(Demo& d, float t)
{
    EngineState& engine = d.engine;
    const StepBudget budget{kMissileStep, kStepBudgetSeconds, steadySeconds, glWaitSeconds};
    const StepsTaken taken = takeFixedSteps(engine.accumulatedTime, budget, [&] {
        if (t > kSimulationStart) {
            for (ConeEmitter& emitter : d.missileEmitters)
                emitter.emit(t - engine.accumulatedTime, static_cast<float>(engine.row));
            const Vec4 gravity{partTwoGravity[0], partTwoGravity[1], partTwoGravity[2], partTwoGravity[3]};
            for (int b = 0; b < 5; ++b)
                d.missileSystem.applyForces(b, gravity);
            for (int b = 0; b < 5; ++b)
                d.missileSystem.updatePositions(b, kMissileStep, {999.0f, 999.0f, 999.0f, 999.0f});
        }
    });
    noteDroppedSteps(partTwoDroppedSteps, taken);
}

void setFrameState()
{
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

// The first camera is given its own lens every frame: narrower and reaching further than the others.
void resetFirstCamera(Camera& first)
{
    first.fov = 53.0f;
    first.width = engine().width;
    first.height = engine().height;
    first.near = 0.01f;
    first.projectionMatrix = perspective(0.92502373f, windowAspect(), 0.01f, 600.0f);
}

// The camera the timeline cuts to; out-of-range values hold the first or the last.
Camera& chooseCamera(Demo& d)
{
    const int c = cameraIndexFor(d.curCamTrack->valueAt(d.engine.row), static_cast<int>(d.partTwoCameraList.size()));
    d.partTwoCurrentCamera = c;
    return *d.partTwoCameraList[static_cast<size_t>(c)];
}

// Depth pre-pass: everything, the rockets whatever the time, for the edge shader's depth test.
void drawDepthPrePass(Demo& d, float t, const Mat4& v, const Mat4& p)
{
    d.cityGroundMesh.axisMode = 1;
    glBindFramebuffer(GL_FRAMEBUFFER, d.zPassFbo.fbo);
    d.engine.currentFrameBuffer = &d.zPassFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (std::span<Mesh> group : buildingGroups(d))
        for (Mesh& building : group) {
            building.setMatrixSet(buildingMatrix(building, t), v, p);
            building.draw(d.zPass);
        }
    d.groundMesh.setMatrixSet(groundMatrix(d.groundMesh, t), v, p);
    d.groundMesh.draw(d.zPass);
    d.cityGroundMesh.setMatrixSet(d.cityGroundMesh.modelMatrix(t, false, false), v, p);
    d.cityGroundMesh.draw(d.zPass);
    d.skydomeMesh.setMatrixSet(skydomeMatrix(), v, p);
    d.skydomeMesh.draw(d.zPass);
    for (Mesh& rocket : d.rocketMeshes) {
        rocket.setMatrixSet(rocketMatrix(rocket, t), v, p);
        rocket.draw(d.zPass);
    }
}

// Colour pass straight to the screen; the recorded framebuffer stays the pre-pass's. The ground,
// city ground and sky dome keep the matrices of the pre-pass.
void drawColourPass(Demo& d, float t, const Mat4& v, const Mat4& p)
{
    const bool rocketsShown = d.engine.time > kRocketsVisible;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    for (Mesh& rocket : d.rocketMeshes) {
        rocket.setMatrixSet(rocketMatrix(rocket, t), v, p);
        if (rocketsShown)
            rocket.draw(d.textureOnly);
    }
    d.skydomeMesh.draw(d.textureOnly);
    d.groundMesh.draw(d.textureOnly);
    glEnable(GL_BLEND);
    d.cityGroundMesh.draw(d.celShadingLightmap);
    glDisable(GL_BLEND);
    for (std::span<Mesh> group : buildingGroups(d))
        for (Mesh& building : group) {
            building.setMatrixSet(buildingMatrix(building, t), v, p);
            building.draw(d.celShadingLightmap);
        }
}

// Ink edges of the buildings and rockets, tested against the pre-pass depth.
void drawEdges(Demo& d, float t, const Mat4& v)
{
    const bool rocketsShown = d.engine.time > kRocketsVisible;
    glDisable(GL_DEPTH_TEST);
    d.edgesScreen.setFloat("angleShading", 0.25f);
    d.edgesScreen.setVec3("edgeColour", {0.2f, 0.2f, 0.2f});
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Vec3 cameraColumn{v.m[12], v.m[13], v.m[14]};
    auto setDistance = [&](const Mesh& mesh) {
        const Mat4 m = mesh.modelMatrix(t, false, false);
        d.edgesScreen.setFloat("distanceFromCamera",
                               length({m.m[12] + cameraColumn.x, m.m[13] + cameraColumn.y, m.m[14] + cameraColumn.z}));
    };
    for (std::span<Mesh> group : buildingGroups(d))
        for (Mesh& building : group) {
            setDistance(building);
            building.draw(d.edgesScreen);
        }
    for (Mesh& rocket : d.rocketMeshes) {
        setDistance(rocket);
        if (rocketsShown)
            rocket.draw(d.edgesScreen);
    }
}

// The trails as sprites into their own target.
void drawTrails(Demo& d, float t, const Mat4& v, const Mat4& p)
{
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, d.particlesFbo.fbo);
    d.engine.currentFrameBuffer = &d.particlesFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, truncateToInt(static_cast<float>(d.engine.width) / d.engine.particlesFboDivisor),
               truncateToInt(static_cast<float>(d.engine.height) / d.engine.particlesFboDivisor));
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    Shader& sprite = d.missileSystem.shader;
    d.engine.currentShader = &sprite;
    glUseProgram(sprite.program);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(sprite.program, "texOne"), 0);
    glBindTexture(GL_TEXTURE_2D, colourTexture(d.particleGenFbo, 0));
    glActiveTexture(GL_TEXTURE1);
    glUniform1i(glGetUniformLocation(sprite.program, "texTwo"), 1);
    glBindTexture(GL_TEXTURE_2D, colourTexture(d.particleGenFbo, 1));
    sprite.setFloat("halfSize", 3.0f);
    sprite.setMat4("cMat", v);
    sprite.setMat4("pMat", p);
    sprite.setMat4("invPMat", Mat4::inverse(p));
    sprite.setLight("LightOne", d.partTwoLight.evaluate(t, v));
    for (const ParticleBuffer& buffer : d.missileSystem.buffers) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        glDrawArrays(GL_POINTS, 0, buffer.count);
    }
}

// The trails' target blended over the screen, the mask on top.
void compositeTrails(Demo& d)
{
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, d.engine.width, d.engine.height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    d.passThrough.apply(d.particlesFbo);
    glDisable(GL_BLEND);
    d.maskOverlay.draw();
}

}  // namespace

void Demo::initPartTwo()
{
    sceneTwoBar = TwNewBar("Scene Two");
    createAffectorKernel("SetSizeColorTrails", setSizeColorTrailsKernel);

    edgesScreen = Shader("edgesScreen", "same", "same");
    edgesScreen.features.push_back(Adjacency);
    edgesScreen.samplers.push_back(Depth);

    partTwoCityScene = loadFbxScene("scenes/scene2b.fbx", engine.fbxManager);
    partTwoScene = loadFbxScene("scenes/scene2.fbx", engine.fbxManager);

    for (int k = 0; k < 9; ++k)
        partTwoCameras[k].load(partTwoScene, "Camera_(" + std::to_string(k + 1) + ")");
    for (Camera& camera : partTwoCameras) {
        partTwoCameraList.push_back(&camera);
        camera.fov = 60.0f;
        camera.near = 0.2f;
        camera.width = engine.width;
        camera.height = engine.height;
        camera.projectionMatrix = perspective(1.0471967f, windowAspect(), 0.2f, 400.0f);
    }

    for (int k = 0; k < 5; ++k)
        rocketMeshes[k].loadFromFbx(partTwoScene, "rakieta_(" + std::to_string(k + 1) + ")", 0, "null", "null",
                                    kRocketList);
    for (Mesh& rocket : rocketMeshes) {
        rocket.linkShader(&edgesScreen);
        rocket.linkShader(&textureOnly);
        rocket.linkShader(&zPass);
        rocket.updateTweakBar(sceneTwoBar);
    }

    missileSystem.init("celSprite", "particle", "updateParticlesTrails.cl");
    for (const char* name : {"MissileOne", "MissileTwo", "MissileThree", "MissileFour", "MissileFive"}) {
        missileSystem.addBuffer(name, 65536);
        missileSystem.buffers.back().addSegment(65536, nullptr, nullptr, nullptr);
    }
    for (int k = 0; k < 5; ++k)
        missileEmitters[k].init("Missile" + std::to_string(k + 1) + "_", &missileSystem, &rocketMeshes[k], 0, k, 0,
                                20, engine.syncDevice);

    TwAddVarRW(sceneTwoBar, "gra", TW_TYPE_DIR3F, partTwoGravity, "label=gravity step=0.001");
    TwAddVarRW(sceneTwoBar, "dr", TW_TYPE_FLOAT, &particleDrag, "label=drag step=0.001");

    const char* prefixes[8] = {"bud1_", "bud2_", "bud3_", "bud4_", "bud5_", "bud6_", "bud7_", "bud8_"};
    const std::array<std::span<Mesh>, 8> groups = buildingGroups(*this);
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t i = 0; i < groups[g].size(); ++i) {
            char index[16];
            std::snprintf(index, sizeof index, "%02d", static_cast<int>(i));
            Mesh& building = groups[g][i];
            building.loadFromFbx(partTwoCityScene, prefixes[g] + std::string(index), 0, "null", "null", kCityList);
            building.linkShader(&zPass);
            building.linkShader(&celShadingLightmap);
            building.linkShader(&edgesScreen);
            // A building without materials has nowhere to keep its edge settings.
            if (building.materials.empty())
                errorLog << "part two: building " << building.name << " has no material" << std::endl;
            Material& m = building.materials[0];
            m.edgeWidth = 0.0015f;
            m.edgeOverhang = 0.005f;
            m.creaseThreshold = 0.92f;
            m.renderSilhouettes = 1.0f;
            // Only the linked vertex buffers are read from here on.
            for (MeshAttribute& a : building.attributes) {
                a.data.clear();
                a.data.shrink_to_fit();
            }
        }

    // The particle generator: the puff is drawn once into "Particle gen FBO"; its second output's
    // alpha becomes a hard mask a little larger than the puff.
    particleGenScene = loadFbxScene("scenes/particles.fbx", engine.fbxManager);
    particleGenShader = Shader("particleGen", "same", "same");
    particleGenShader.setFloat("zNear", 0.01f);
    loadNodeAnimation(particleGenScene, particleGenCamera.curves, "ParticleGenCamera", 1.0f, -1);
    particleGenCamera.setPerspective(60.0f, kGeneratorSize, kGeneratorSize, 0.01f, 10.0f);
    particleGenMesh.loadFromFbx(particleGenScene, "puff1", 0, "null", "null", kGeneratorList);
    particleGenMesh.linkShader(&particleGenShader);

    glBindFramebuffer(GL_FRAMEBUFFER, particleGenFbo.fbo);
    engine.currentFrameBuffer = &particleGenFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, kGeneratorSize, kGeneratorSize);
    const Mat4 p = particleGenCamera.projection();
    const Mat4 v = particleGenCamera.update(0.0f);
    const Mat4 m = particleGenMesh.modelMatrix(0.0f, false, false);
    particleGenMesh.setUniformMat4("mvpMat", mulMat4(mulMat4(p, v), m));
    particleGenMesh.setUniformMat3("nMat", Mat3::transpose(Mat3::inverse(Mat3::fromMat4(mulMat4(v, m)))));
    particleGenMesh.setUniformFloat("zFar", 1.0f);
    const GLenum targets[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, targets);
    particleGenMesh.draw(particleGenShader);
    glViewport(0, 0, engine.width, engine.height);

    std::vector<uint8_t> alpha(kGeneratorSize * kGeneratorSize);
    std::vector<uint8_t> mask(kGeneratorSize * kGeneratorSize);
    std::vector<uint8_t> rgba(kGeneratorSize * kGeneratorSize * 4);
    glBindTexture(GL_TEXTURE_2D, colourTexture(particleGenFbo, 1));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The core profile has no alpha-only read-back; the fourth byte of each texel is the same value.
    for (size_t n = 0; n < alpha.size(); ++n)
        alpha[n] = rgba[4 * n + 3];
    const uint8_t pattern[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    dilateMask64(pattern, mask.data(), alpha.data());
    for (size_t n = 0; n < mask.size(); ++n)
        rgba[4 * n + 3] = mask[n];
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kGeneratorSize, kGeneratorSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());

    partTwoLight.load(particleGenScene, "Light");

    cityGroundMesh.loadFromFbx(partTwoCityScene, "cityGround", 0, "null", "null", kCityList);
    cityGroundMesh.linkShader(&zPass);
    cityGroundMesh.linkShader(&celShadingLightmap);
    groundMesh.loadFromFbx(partTwoCityScene, "ground", 0, "null", "null", kRocketList);
    groundMesh.linkShader(&zPass);
    groundMesh.linkShader(&textureOnly);
    skydomeMesh.loadFromFbx(partTwoCityScene, "skydome", 0, "null", "null", kRocketList);
    skydomeMesh.linkShader(&zPass);
    skydomeMesh.linkShader(&textureOnly);
}

void Demo::renderPartTwo()
{
    const float t = static_cast<float>(std::max(static_cast<double>(engine.time) - 24.0, 0.0));
    if (keyDown(GLFW_KEY_TAB))
        rebuildOnTab(*this);
    textureOnly.setFloat("transparency", 1.0f);
    stepMissiles(*this, t);

    setFrameState();
    resetFirstCamera(*partTwoCameraList[0]);
    Camera& camera = chooseCamera(*this);
    const Mat4 p = camera.projection();
    const Mat4 v = camera.update(t);

    drawDepthPrePass(*this, t, v, p);
    drawColourPass(*this, t, v, p);
    drawEdges(*this, t, v);
    drawTrails(*this, t, v, p);
    compositeTrails(*this);
}
