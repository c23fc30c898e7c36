#include "demo/Demo.h"
#include "demo/PartSix.h"

#include "core/FloatToInt.h"
#include "core/StaticOrder.h"
#include "core/TweakBar.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"
#include "scene/SceneImport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <initializer_list>
#include <vector>

// Part six, the finale: a robot lifts a glowing ring before the towers; two strands hang from the
// ring's sides to swinging end pieces that spray sparks. Strands and sparks are stepped on the CPU
// at 1/60 s; the frame is drawn with ink edges and a half-size glow of the ring, the glowing towers
// and the sparks, blurred and laid over the colour pass before tone mapping.

SparkPool sparkPoolOne STATIC_ORDER(kStaticSparkPools);
SparkPool sparkPoolTwo STATIC_ORDER(kStaticSparkPools);
bool partSixFirstFrame = true;

namespace {

constexpr float kStep = 0.016666668f;
constexpr float kBacklogCap = 2.0f;
constexpr float kRestLength = 0.3f;
constexpr float kPinOffset = 3.5f;
constexpr float kStrandW = 0.99609375f;
constexpr int kSparksPerStep = 9;
constexpr float kFov = 34.71f;
constexpr float kNear = 0.1f;
constexpr float kFar = 400.0f;
constexpr float kPartStart = 144.0f;

// The translation of a mesh's first curve set at t seconds.
Vec3 translationAt(const Mesh& mesh, float t)
{
    const AnimCurveSet& curves = mesh.instances[0];
    return Vec3{curves[kTX].evaluate(t), curves[kTY].evaluate(t), curves[kTZ].evaluate(t)};
}

// Generates the pool's two GL buffers and empties its arrays.
void createSparkPool(SparkPool& pool)
{
    glGenBuffers(1, &pool.positionBuffer);
    glGenBuffers(1, &pool.velocityBuffer);
    resetSparkPool(pool);
}

// Loads a part-six mesh from the scene and links its shaders in order.
void loadMesh(Mesh& mesh, FbxScene* scene, const char* node, const std::vector<int>& requested,
              std::initializer_list<Shader*> shaders, TwBar* bar)
{
    mesh.loadFromFbx(scene, node, 0, "null", "null", requested);
    for (Shader* shader : shaders)
        mesh.linkShader(shader);
    if (bar)
        mesh.updateTweakBar(bar);
}

// One strand: the chain starts at rest on the straight line from the anchor to the end piece.
void initStrand(Strand& strand, const Mesh& endPiece, const Vec3& anchor)
{
    const Vec3 end = translationAt(endPiece, 0.0f);
    const Vec4 e{end.x, end.y, end.z, 0.0f};
    const Vec4 a{anchor.x, anchor.y, anchor.z, 1.0f};
    Vec4 points[kStrandPoints];
    Vec4 accelerations[kStrandPoints];
    for (uint32_t i = 0; i < kStrandPoints; ++i) {
        points[i] = mix(e, a, static_cast<float>(i) * 0.0078125f);
        accelerations[i] = Vec4{0.0f, -0.5f, 0.0f, 0.0f};
    }
    strand.init(points, points, kStep, "particle", "sprite", accelerations);
}

// One fixed step of a strand whose last point hangs on the end piece and first on the anchor. The
// pin's offset along the piece's local y comes from the frame's time t, its place from the step's s.
void stepStrand(Strand& strand, const Vec4& acceleration, int passes, const Mesh& endPiece, const Vec3& anchor,
                float t, float s)
{
    for (uint32_t i = 0; i < strand.count; ++i)
        strand.accelerations[i] = acceleration;
    strand.integrate();
    const Mat3 orientation = Mat3::fromMat4(endPiece.modelMatrix(t, false, false));
    const Vec3 offset{orientation.at(0, 1) * kPinOffset, orientation.at(1, 1) * kPinOffset,
                      orientation.at(2, 1) * kPinOffset};
    const Vec3 end = translationAt(endPiece, s);
    Vec4& last = strand.points[kStrandPoints - 1];
    for (int pass = 0; pass < passes; ++pass) {
        strand.satisfyConstraints(kRestLength);
        last = Vec4{end.x + offset.x, end.y + offset.y, end.z + offset.z, 1.0f};
    }
    last = Vec4{end.x, end.y, end.z, 0.0f};
    strand.points[0] = Vec4{anchor.x, anchor.y, anchor.z, 1.0f};
}

// Emits a step's sparks from the end piece when the spawn track is above one half.
void emitFromTracks(SparkPool& pool, SyncTrack* spawn, SyncTrack* const rotation[3], const Mesh& endPiece, float s,
                    double row)
{
    if (spawn->valueAt(row) <= 0.5f)
        return;
    const float rz = rotation[2]->valueAt(row);
    const float rx = rotation[0]->valueAt(row);
    const float ry = rotation[1]->valueAt(row);
    emitSparks(pool, translationAt(endPiece, s), rx, ry, rz, kSparksPerStep);
}

// Re-specifies the whole buffer with the first count points of the array.
void uploadArray(uint32_t buffer, const std::vector<Vec4>& data, uint32_t count)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vec4)), data.data(), GL_DYNAMIC_DRAW);
}

// Points of four floats from the bound array buffer into the attribute.
void pointAttribute(GLuint attribute)
{
    glEnableVertexAttribArray(attribute);
    glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
}

// All slots of a pool, empty ones included (the sprite shader drops those).
void drawSparkPool(const SparkPool& pool)
{
    glBindBuffer(GL_ARRAY_BUFFER, pool.positionBuffer);
    pointAttribute(0);
    glBindBuffer(GL_ARRAY_BUFFER, pool.velocityBuffer);
    pointAttribute(1);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(kSparkPoolSize));
}

// Both spark pools as streaks through the spark program, seen through view and projection.
void drawSparks(Shader& shader, const Texture& texture, const Mat4& view, const Mat4& projection, float halfSize)
{
    shader.makeCurrent();
    shader.bindStrokeTexture(texture);
    shader.setMvMat3(Mat3::fromMat4(view));
    shader.setMat4("mvpMat", mulMat4(projection, view));
    shader.setFloat("halfSize", halfSize);
    drawSparkPool(sparkPoolOne);
    drawSparkPool(sparkPoolTwo);
}

// The first points of a strand as sprites.
void drawStrand(const Strand& strand, GLsizei points)
{
    glBindBuffer(GL_ARRAY_BUFFER, strand.vertexBuffer);
    pointAttribute(0);
    glDrawArrays(GL_POINTS, 0, points);
}

// The GL texture of colour attachment 0.
GLuint colourTexture(const FrameBuffer& fbo)
{
    for (const FboAttachment& a : fbo.attachments)
        if (a.kind != DEPTH && a.colourIndex == 0)
            return a.texture;
    return 0;
}

// Tab: the part's programs are built again from their files and the simulation starts over.
void restartOnTab(Demo& d)
{
    d.glowCombine.reload();
    d.spriteThree.reload();
    d.edgesScreenThree.reload();
    d.engine.accumulatedTime = 0.0f;
    resetSparkPool(sparkPoolOne);
    resetSparkPool(sparkPoolTwo);
}

// The strands and the spark pools in fixed steps over the accumulated time. The first frame drops
// what the earlier parts left, and a backlog above the cap is dropped whole.
void stepSimulation(Demo& d, float t)
{
    EngineState& engine = d.engine;
    if (partSixFirstFrame) {
        engine.accumulatedTime = 0.0f;
        partSixFirstFrame = false;
    }
    if (engine.accumulatedTime > kBacklogCap)
        engine.accumulatedTime = 0.0f;

    while (engine.accumulatedTime >= kStep) {
        const float s = t - engine.accumulatedTime;
        stepStrand(d.strandOne, Vec4{-7.0f, -11.5f, 0.0f, 0.0f}, 30, d.koncowkaMesh, strandOneAnchor, t, s);
        stepStrand(d.strandTwo, Vec4{-10.0f, -11.5f, 0.0f, 0.0f}, 20, d.koncowkaTwoMesh, strandTwoAnchor, t, s);
        for (Strand* strand : {&d.strandOne, &d.strandTwo})
            for (uint32_t i = 0; i < strand->count; ++i)
                strand->points[i].w = kStrandW;
        ageSparkPool(sparkPoolOne, 96);
        emitFromTracks(sparkPoolOne, d.sparkSpawnTracks[0], d.sparkRotationTracks[0], d.koncowkaMesh, s, engine.row);
        ageSparkPool(sparkPoolTwo, 128);
        emitFromTracks(sparkPoolTwo, d.sparkSpawnTracks[1], d.sparkRotationTracks[1], d.koncowkaTwoMesh, s,
                       engine.row);
        engine.accumulatedTime = static_cast<float>(engine.accumulatedTime - 0.01666666753590107);
    }
}

// The pools and the strands into their GL buffers, whether or not a step was taken.
void uploadStrandsAndSparks(const Demo& d)
{
    uploadArray(sparkPoolOne.positionBuffer, sparkPoolOne.positions, kSparkPoolSize);
    uploadArray(sparkPoolOne.velocityBuffer, sparkPoolOne.velocities, kSparkPoolSize);
    uploadArray(sparkPoolTwo.positionBuffer, sparkPoolTwo.positions, kSparkPoolSize);
    uploadArray(sparkPoolTwo.velocityBuffer, sparkPoolTwo.velocities, kSparkPoolSize);
    uploadArray(d.strandOne.vertexBuffer, d.strandOne.points, d.strandOne.count);
    uploadArray(d.strandTwo.vertexBuffer, d.strandTwo.points, d.strandTwo.count);
}

void setFrameState()
{
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearStencil(255);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

// The camera the timeline cuts to; out-of-range values hold the first or the last.
Camera& chooseCamera(Demo& d)
{
    const int c = cameraIndexFor(d.curCamTrack->valueAt(d.engine.row), static_cast<int>(d.partSixCameraList.size()));
    d.partSixCurrentCamera = c;
    return *d.partSixCameraList[static_cast<size_t>(c)];
}

// Depth pre-pass; its matrices serve the colour pass too.
void drawDepthPrePass(Demo& d, float t, const Mat4& view, const Mat4& projection)
{
    glBindFramebuffer(GL_FRAMEBUFFER, d.zPassFbo.fbo);
    d.engine.currentFrameBuffer = &d.zPassFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Mesh* mesh : {&d.armsMesh, &d.koncowkaMesh, &d.koncowkaTwoMesh, &d.ringMesh, &d.buildingMesh,
                       &d.buildingGlowMesh, &d.robotMesh}) {
        mesh->setMatrixSet(mesh->modelMatrix(t, false, false), view, projection);
        mesh->draw(d.zPass);
        if (mesh == &d.koncowkaMesh || mesh == &d.koncowkaTwoMesh || mesh == &d.robotMesh)
            mesh->updateTweakBar(d.sceneFiveBar);
    }
}

// The scene into "Main HDR FBO", with the matrices of the pre-pass.
void drawColourPass(Demo& d)
{
    glBindFramebuffer(GL_FRAMEBUFFER, d.mainHdrFbo.fbo);
    d.engine.currentFrameBuffer = &d.mainHdrFbo;
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    d.armsMesh.draw(d.celShadingLightmap);
    d.textureOnly.setFloat("transparency", 1.0f);
    d.koncowkaMesh.draw(d.textureOnly);
    d.koncowkaTwoMesh.draw(d.textureOnly);
    for (Mesh* mesh : {&d.ringMesh, &d.buildingMesh, &d.robotMesh, &d.buildingGlowMesh})
        mesh->draw(d.celShadingLightmap);
}

// Ink edges over the colour pass, tested against its depth.
void drawEdges(Demo& d)
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    d.edgesScreenThree.setFloat("depthOffset", 0.00001f);
    d.edgesScreenThree.setVec3("edgeColour", Vec3{0.4f, 0.4f, 0.4f});
    for (Mesh* mesh : {&d.armsMesh, &d.koncowkaMesh, &d.koncowkaTwoMesh, &d.ringMesh, &d.buildingMesh, &d.robotMesh,
                       &d.buildingGlowMesh})
        mesh->draw(d.edgesScreenThree);
}

// Strands, blended over the scene without writing depth; strand two's end point stays hidden
// inside its end piece.
void drawStrands(Demo& d, const Mat4& view, const Mat4& projection)
{
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    d.spriteTwo.makeCurrent();
    d.spriteTwo.bindStrokeTexture(d.sparkTexture);
    d.spriteTwo.setFloat("halfSize", 0.6f);
    d.spriteTwo.setMat4("mvMat", view);
    d.spriteTwo.setMat4("pMat", projection);
    drawStrand(d.strandOne, static_cast<GLsizei>(kStrandPoints));
    drawStrand(d.strandTwo, static_cast<GLsizei>(kStrandPoints - 1));

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Sparks, opaque and writing depth.
void drawColourPassSparks(Demo& d, const Mat4& view, const Mat4& projection)
{
    drawSparks(d.spriteThree, d.sparkTexture, view, projection, 0.5f);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
}

// Glow: at half size, the sparks and the glowing meshes over the depth of what stands in front.
void drawGlow(Demo& d, Camera& camera, float t, const Mat4& view, int halfWidth, int halfHeight)
{
    glBindFramebuffer(GL_FRAMEBUFFER, d.glowLeftFbo.fbo);
    d.engine.currentFrameBuffer = &d.glowLeftFbo;
    glViewport(0, 0, halfWidth, halfHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    camera.setPerspective(kFov, halfWidth, halfHeight, kNear, kFar);
    const Mat4 halfProjection = camera.projection();

    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (Mesh* mesh : {&d.armsMesh, &d.koncowkaMesh, &d.koncowkaTwoMesh, &d.buildingMesh, &d.robotMesh}) {
        mesh->setMatrixSet(mesh->modelMatrix(t, false, false), view, halfProjection);
        mesh->draw(d.zPass);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    drawSparks(d.spriteThree, d.sparkTexture, view, halfProjection, 0.75f);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    for (Mesh* mesh : {&d.ringMesh, &d.buildingGlowMesh}) {
        mesh->setMatrixSet(mesh->modelMatrix(t, false, false), view, halfProjection);
        mesh->draw(d.celShadingLightmap);
    }
}

// Separable blur, across then down, between the two half-size buffers.
void blurGlow(Demo& d, int halfWidth, int halfHeight)
{
    glBindFramebuffer(GL_FRAMEBUFFER, d.glowRightFbo.fbo);
    d.engine.currentFrameBuffer = &d.glowRightFbo;
    glViewport(0, 0, halfWidth, halfHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const GLuint blur = d.glowBlur.program;
    glUseProgram(blur);
    glUniform2f(glGetUniformLocation(blur, "TexelSize"), static_cast<float>(1.0 / (d.engine.width * 0.5)),
                static_cast<float>(1.0 / (d.engine.height * 0.5)));
    glUniform1i(glGetUniformLocation(blur, "BlurAmount"), 15);
    glUniform1i(glGetUniformLocation(blur, "Orientation"), 0);
    glUniform1f(glGetUniformLocation(blur, "BlurScale"), 1.3f);
    glUniform1f(glGetUniformLocation(blur, "BlurStrength"), 0.3f);
    d.glowBlur.apply(d.glowLeftFbo);

    glBindFramebuffer(GL_FRAMEBUFFER, d.glowLeftFbo.fbo);
    d.engine.currentFrameBuffer = &d.glowLeftFbo;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUniform1i(glGetUniformLocation(blur, "Orientation"), 1);
    d.glowBlur.apply(d.glowRightFbo);
}

// The blurred glow over the colour pass, into "Glow combined FBO".
void combineGlow(Demo& d)
{
    glBindFramebuffer(GL_FRAMEBUFFER, d.glowCombinedFbo.fbo);
    d.engine.currentFrameBuffer = &d.glowCombinedFbo;
    glViewport(0, 0, d.engine.width, d.engine.height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLuint combine = d.glowCombine.program;
    glUseProgram(combine);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(combine, "Color"), 0);
    glBindTexture(GL_TEXTURE_2D, colourTexture(d.glowLeftFbo));
    glActiveTexture(GL_TEXTURE1);
    glUniform1i(glGetUniformLocation(combine, "ColorTwo"), 1);
    glBindTexture(GL_TEXTURE_2D, colourTexture(d.mainHdrFbo));
    glUniform1i(glGetUniformLocation(combine, "BlendMode"), 0);
    d.glowCombine.apply(d.glowLeftFbo);
}

// Tone mapping to the screen, the mask on top.
void toneMapToScreen(Demo& d)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, d.engine.width, d.engine.height);
    d.toneMaping.apply(d.glowCombinedFbo);
    d.maskOverlay.draw();
}

}  // namespace

void Demo::initPartSix()
{
    SyncDevice& sync = *engine.syncDevice;
    sparkSpawnTracks[0] = sync.getTrack("SpawnPOne");
    sparkRotationTracks[0][0] = sync.getTrack("POneRX");
    sparkRotationTracks[0][1] = sync.getTrack("POneRY");
    sparkRotationTracks[0][2] = sync.getTrack("POneRZ");
    sparkSpawnTracks[1] = sync.getTrack("SpawnPTwo");
    sparkRotationTracks[1][0] = sync.getTrack("PTwoRX");
    sparkRotationTracks[1][1] = sync.getTrack("PTwoRY");
    sparkRotationTracks[1][2] = sync.getTrack("PTwoRZ");

    edgesScreenThree = Shader("edgesScreenThree", "same", "same");
    edgesScreenThree.samplers.push_back(Depth);
    edgesScreenThree.features.push_back(Adjacency);

    createSparkPool(sparkPoolOne);
    createSparkPool(sparkPoolTwo);

    sceneFiveBar = TwNewBar("Scene Five");
    partSixScene = loadFbxScene("scenes/scene5.fbx", engine.fbxManager);

    const std::vector<int> lit = {RequestPosition, RequestUV0, RequestNormal, RequestDiffuseTexture,
                                  RequestAdjacency, RequestBounds, RequestLightmap};
    const std::vector<int> plain = {RequestPosition, RequestUV0, RequestNormal, RequestDiffuseTexture,
                                    RequestAdjacency, RequestBounds};
    loadMesh(armsMesh, partSixScene, "arms_1", lit, {&zPass, &celShadingLightmap, &edgesScreenThree}, sceneFiveBar);
    loadMesh(koncowkaMesh, partSixScene, "koncowka", plain, {&zPass, &textureOnly, &edgesScreenThree}, nullptr);
    loadMesh(koncowkaTwoMesh, partSixScene, "koncowkaTwo", plain, {&zPass, &textureOnly, &edgesScreenThree}, nullptr);
    loadMesh(robotMesh, partSixScene, "Robot_Warrior", lit, {&zPass, &celShadingLightmap, &edgesScreenThree},
             sceneFiveBar);
    loadMesh(ringMesh, partSixScene, "ring_1", lit, {&zPass, &celShadingLightmap, &edgesScreenThree}, sceneFiveBar);
    loadMesh(buildingMesh, partSixScene, "building_1", lit, {&zPass, &celShadingLightmap, &edgesScreenThree},
             sceneFiveBar);
    loadMesh(buildingGlowMesh, partSixScene, "building_glow", lit, {&zPass, &celShadingLightmap, &edgesScreenThree},
             sceneFiveBar);

    const char* cameraNames[6] = {"Camera_(1)", "Camera_(2)", "Camera_(3)", "Camera_(4)", "Camera_(5)", "Camera_(6)"};
    for (int n = 0; n < 6; ++n)
        partSixCameras[n].load(partSixScene, cameraNames[n]);
    for (Camera& camera : partSixCameras)
        partSixCameraList.push_back(&camera);
    partSixLight.load(partSixScene, "Light");

    initStrand(strandOne, koncowkaMesh, strandOneAnchor);
    initStrand(strandTwo, koncowkaTwoMesh, strandTwoAnchor);

    glowBlur.create("glowBlur", {COLOR16});
    glowCombine.create("glowCombine", {});
    spriteThree = Shader("spriteThree", "same", "same");
    spriteTwo = Shader("spriteTwo", "same", "same");
    sparkTexture.load("spark", 0, false, false);
}

void Demo::renderPartSix()
{
    if (keyDown(GLFW_KEY_TAB))
        restartOnTab(*this);
    const float t = static_cast<float>(engine.time - kPartStart);
    stepSimulation(*this, t);
    uploadStrandsAndSparks(*this);

    setFrameState();
    Camera& camera = chooseCamera(*this);
    camera.setPerspective(kFov, engine.width, engine.height, kNear, kFar);
    const Mat4 projection = camera.projection();
    const Mat4 view = camera.update(t);

    drawDepthPrePass(*this, t, view, projection);
    drawColourPass(*this);
    drawEdges(*this);
    drawStrands(*this, view, projection);
    drawColourPassSparks(*this, view, projection);

    const int halfWidth = truncateToInt(static_cast<float>(engine.width) * 0.5f);
    const int halfHeight = truncateToInt(static_cast<float>(engine.height) * 0.5f);
    drawGlow(*this, camera, t, view, halfWidth, halfHeight);
    blurGlow(*this, halfWidth, halfHeight);
    combineGlow(*this);
    toneMapToScreen(*this);
}
