/*
 * Builds, once before the show runs, what several parts share: six mesh shaders, nine framebuffers
 * sized from the window or fixed at 64 x 64, the tone mapping pass with its parameter block, a
 * pass-through pass, the curl noise field, three affector kernels, three timeline tracks and the
 * mask overlay. Demo::drawFrame reads the Exposure and Part tracks and writes the parameter block
 * on every frame, so this must finish before Demo::run starts.
 */
#include "demo/Demo.h"

#include "core/timeline/SyncDevice.h"
#include "particles/Affectors.h"

#include <vector>

namespace {

// A shared mesh shader built from its files, with the samplers and features its users need.
Shader sharedShader(const char* name, std::vector<int> samplers, std::vector<int> features)
{
    Shader shader(name, "same", "same");
    shader.samplers.insert(shader.samplers.end(), samplers.begin(), samplers.end());
    shader.features.insert(shader.features.end(), features.begin(), features.end());
    return shader;
}

}  // namespace

void Demo::initSharedResources()
{
    engine.accumulatedTime = 0.0f;

    edgesScreenOne = sharedShader("edgesScreenOne", {Depth}, {Adjacency});
    textureOnly = sharedShader("textureOnly", {Tex0}, {});
    celShading = sharedShader("celShading", {Tex0}, {});
    celShadingLightmap = sharedShader("celShadingLightmap", {Tex0, TexLightMap}, {});
    diffuse = sharedShader("diffuse", {Tex0}, {});
    zPass = sharedShader("zPass", {}, {});

    // Depth first, then the colour attachments; sizes before division.
    const int w = engine.width;
    const int h = engine.height;
    const std::vector<FboAttachmentDesc> windowListA = {{DEPTH, 0, w, h}, {COLOR8, 0, w, h}};
    // The generator buffers ignore the window size and carry two colour attachments, 0 and 1.
    const std::vector<FboAttachmentDesc> generatorList = {{DEPTH, 0, 64, 64}, {COLOR8, 0, 64, 64}, {COLOR8, 1, 64, 64}};
    const std::vector<FboAttachmentDesc> windowListB = {{DEPTH, 0, w, h}, {COLOR16, 0, w, h}};
    // The float divides the listed sizes: for a 1280 x 720 window, 0.7 gives about 1829 x 1029 for
    // the SSAA buffers and 2.0 gives 640 x 360 for the glow buffers.
    zPassFbo.create("Z Pass FBO", 1.0f, windowListA);
    ssaaZPassFbo.create("2X SSAA Z Pass FBO", 0.7f, windowListA);
    particleGenFbo.create("Particle gen FBO", 1.0f, generatorList);
    glowLeftFbo.create("Glow Left FBO", 2.0f, windowListB);
    glowRightFbo.create("Glow Right FBO", 2.0f, windowListB);
    glowCombinedFbo.create("Glow combined FBO", 1.0f, windowListB);
    // The particle buffer's divisor comes from the engine rather than being fixed here.
    particlesFbo.create("Particles FBO", engine.particlesFboDivisor, windowListA);
    mainHdrFbo.create("Main HDR FBO", 1.0f, windowListB);
    ssaaMainHdrFbo.create("2X SSAA Main HDR FBO", 0.7f, windowListB);

    // Its 16-bit colour input matches the colour attachment of the HDR framebuffers.
    toneMaping.create("toneMaping", {COLOR16});
    toneMappingParams = UniformBlock("ToneMappingParams");
    toneMappingParams.addFloat("a", 2.5f);
    toneMappingParams.addFloat("b", 0.3f);
    toneMappingParams.addFloat("c", 0.5f);
    toneMappingParams.addFloat("d", 1.5f);
    // drawFrame writes members[4] from the Exposure track on each frame, and that is this fifth
    // float, so inserting a float before it would redirect the exposure.
    toneMappingParams.addFloat("averageLuminance", 0.0f);
    toneMaping.addUniformBlock(&toneMappingParams);
    toneMaping.addTexture3D("color_lut_one.png");

    passThrough.create("passThrough", {COLOR8});

    curlNoise.init();
    curlNoise.update(0.02f);

    // The first of these calls builds the affectors program and the other two reuse it; a kernel
    // name missing from the program stops the process.
    createAffectorKernel("LinearForce", linearForceKernel);
    createAffectorKernel("SetLifeRandomizedLimiter", setLifeRandomizedLimiterKernel);
    createAffectorKernel("SetColorFromLife", setColorFromLifeKernel);

    exposureTrack = engine.syncDevice->getTrack("Exposure");
    partTrack = engine.syncDevice->getTrack("Part");
    curCamTrack = engine.syncDevice->getTrack("curCam");

    maskOverlay.init("foreground", "overlays/mask", 2, true);
}
