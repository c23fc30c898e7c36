// The shared set-up of the Demo on a real context: framebuffer sizes, the tone-mapping block and
// its binding, the shared shaders' sampler and feature lists, the main loop's tracks, the mask.

#include "DemoTestSupport.h"

#include "render/UniformBlock.h"

#include <algorithm>

using namespace demotest;

namespace {

struct Size {
    int width;
    int height;
};

// Every attachment's size, which must all be equal.
Size attachmentSize(const FrameBuffer& fbo)
{
    EXPECT_FALSE(fbo.attachments.empty()) << fbo.name;
    if (fbo.attachments.empty())
        return {0, 0};
    for (const FboAttachment& a : fbo.attachments) {
        EXPECT_EQ(a.width, fbo.attachments[0].width) << fbo.name;
        EXPECT_EQ(a.height, fbo.attachments[0].height) << fbo.name;
    }
    return {fbo.attachments[0].width, fbo.attachments[0].height};
}

std::vector<int> kinds(const FrameBuffer& fbo)
{
    std::vector<int> k;
    for (const FboAttachment& a : fbo.attachments)
        k.push_back(a.kind);
    return k;
}

}  // namespace

class SharedResourcesTest : public DemoGlTest {};

TEST_F(SharedResourcesTest, FramebuffersHaveTheirNamesKindsAndSizesAtTheWindowSize)
{
    initShared();
    struct Row {
        const FrameBuffer* fbo;
        const char* name;
        Size size;
        std::vector<int> kinds;
    };
    const std::vector<int> a = {DEPTH, COLOR8};
    const std::vector<int> b = {DEPTH, COLOR16};
    const Row table[] = {
        {&demo.zPassFbo, "Z Pass FBO", {1280, 720}, a},
        {&demo.ssaaZPassFbo, "2X SSAA Z Pass FBO", {1828, 1028}, a},
        {&demo.particleGenFbo, "Particle gen FBO", {64, 64}, {DEPTH, COLOR8, COLOR8}},
        {&demo.glowLeftFbo, "Glow Left FBO", {640, 360}, b},
        {&demo.glowRightFbo, "Glow Right FBO", {640, 360}, b},
        {&demo.glowCombinedFbo, "Glow combined FBO", {1280, 720}, b},
        {&demo.particlesFbo, "Particles FBO", {1280, 720}, a},
        {&demo.mainHdrFbo, "Main HDR FBO", {1280, 720}, b},
        {&demo.ssaaMainHdrFbo, "2X SSAA Main HDR FBO", {1828, 1028}, b},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.fbo->name, row.name);
        const Size size = attachmentSize(*row.fbo);
        EXPECT_EQ(size.width, row.size.width);
        EXPECT_EQ(size.height, row.size.height);
        EXPECT_EQ(kinds(*row.fbo), row.kinds);
        glBindFramebuffer(GL_FRAMEBUFFER, row.fbo->fbo);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    // The generator's second colour target is colour attachment 1.
    EXPECT_EQ(demo.particleGenFbo.attachments[2].colourIndex, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SharedResourcesTest, GeneratorFramebufferStays64WhateverTheWindow)
{
    demo.engine.width = 800;
    demo.engine.height = 600;
    initShared();
    EXPECT_EQ(attachmentSize(demo.particleGenFbo).width, 64);
    EXPECT_EQ(attachmentSize(demo.particleGenFbo).height, 64);
    EXPECT_EQ(attachmentSize(demo.glowLeftFbo).width, 400);
    EXPECT_EQ(attachmentSize(demo.ssaaMainHdrFbo).width, 1142);  // 800 / 0.7f, truncated
    EXPECT_EQ(attachmentSize(demo.ssaaMainHdrFbo).height, 857);
}

TEST_F(SharedResourcesTest, ToneMappingBlockTakesBindingZeroWithTheShowsValues)
{
    initShared();
    const UniformBlock& block = demo.toneMappingParams;
    EXPECT_EQ(block.name, "ToneMappingParams");
    EXPECT_EQ(block.binding, 0);
    const std::vector<std::pair<std::string, float>> wanted = {
        {"a", 2.5f}, {"b", 0.3f}, {"c", 0.5f}, {"d", 1.5f}, {"averageLuminance", 0.0f}};
    ASSERT_EQ(block.members.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(block.members[i].name, wanted[i].first);
        EXPECT_EQ(block.members[i].type, 0);
        EXPECT_EQ(block.members[i].count, 1);
        EXPECT_EQ(block.members[i].value[0], wanted[i].second);
    }

    // What reaches the GL buffer: the five floats back to back, in the block's 32 bytes.
    demo.toneMappingParams.upload();
    GLint size = 0;
    float stored[5] = {};
    glBindBuffer(GL_UNIFORM_BUFFER, block.buffer);
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof stored, stored);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    EXPECT_EQ(size, 32);
    EXPECT_EQ(stored[0], 2.5f);
    EXPECT_EQ(stored[1], 0.3f);
    EXPECT_EQ(stored[2], 0.5f);
    EXPECT_EQ(stored[3], 1.5f);
    EXPECT_EQ(stored[4], 0.0f);

    // The pass reads the block and the look-up strip; passThrough takes 8-bit colour.
    ASSERT_EQ(demo.toneMaping.blocks.size(), 1u);
    EXPECT_EQ(demo.toneMaping.blocks[0], &demo.toneMappingParams);
    EXPECT_EQ(demo.toneMaping.inputs, std::vector<int>{COLOR16});
    ASSERT_EQ(demo.toneMaping.lookupTextures.size(), 1u);
    EXPECT_NE(demo.toneMaping.lookupTextures[0].id, 0u);
    EXPECT_EQ(demo.passThrough.inputs, std::vector<int>{COLOR8});
    EXPECT_EQ(demo.passThrough.name, "passThrough");

    // The next block made gets the next binding point.
    UniformBlock next("Next");
    EXPECT_EQ(next.binding, 1);
}

TEST_F(SharedResourcesTest, SharedShadersCarryTheirSamplersAndFeatures)
{
    initShared();
    struct Row {
        const Shader* shader;
        const char* name;
        std::vector<int> samplers;
        std::vector<int> features;
    };
    const Row table[] = {
        {&demo.edgesScreenOne, "edgesScreenOne", {Depth}, {Adjacency}},
        {&demo.textureOnly, "textureOnly", {Tex0}, {}},
        {&demo.celShading, "celShading", {Tex0}, {}},
        {&demo.celShadingLightmap, "celShadingLightmap", {Tex0, TexLightMap}, {}},
        {&demo.diffuse, "diffuse", {Tex0}, {}},
        {&demo.zPass, "zPass", {}, {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.shader->name, row.name);
        EXPECT_NE(row.shader->program, kNoProgram);
        EXPECT_EQ(row.shader->samplers, row.samplers);
        EXPECT_EQ(row.shader->features, row.features);
    }
    EXPECT_TRUE(demo.edgesScreenOne.hasGeometry);
    // The slots that other parts fill stay in their default state.
    for (const Shader* other : {&demo.edgesScreen, &demo.edgesScreenThree}) {
        EXPECT_EQ(other->program, kNoProgram);
        EXPECT_EQ(other->name, "Invalid");
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SharedResourcesTest, MainLoopTracksAndThePlainMaskAreReady)
{
    writeTrack("Exposure", {{0, 0.5f, 0}});
    writeTrack("Part", {{0, 5.0f, 0}});
    initShared();
    ASSERT_NE(demo.exposureTrack, nullptr);
    ASSERT_NE(demo.partTrack, nullptr);
    ASSERT_NE(demo.curCamTrack, nullptr);
    EXPECT_EQ(demo.exposureTrack->name, "Exposure");
    EXPECT_EQ(demo.partTrack->name, "Part");
    EXPECT_EQ(demo.curCamTrack->name, "curCam");
    EXPECT_EQ(demo.exposureTrack->valueAt(10.0), 0.5f);
    EXPECT_EQ(demo.partTrack->valueAt(10.0), 5.0f);
    // No file: "curCam" reads 0, the first camera.
    EXPECT_EQ(demo.curCamTrack->valueAt(10.0), 0.0f);
    EXPECT_EQ(demo.engine.accumulatedTime, 0.0f);

    const Overlay& mask = demo.maskOverlay;
    EXPECT_EQ(mask.name, "foreground");
    EXPECT_TRUE(mask.plain);
    ASSERT_EQ(mask.frames.size(), 2u);
    EXPECT_EQ(mask.frames[0].name, "overlays/mask0");
    EXPECT_EQ(mask.frames[1].name, "overlays/mask1");
    for (const Texture& frame : mask.frames)
        EXPECT_NE(frame.id, kNoTexture);
    EXPECT_NE(overlayShader.program, kNoProgram);
    EXPECT_EQ(overlayShader.name, "overlay");
    // A plain overlay looks up only its frame and transparency tracks.
    const SyncDevice& device = *demo.engine.syncDevice;
    EXPECT_GE(device.findTrack("foregroundoNo"), 0);
    EXPECT_GE(device.findTrack("foregroundA"), 0);
    for (const char* suffix : {"ccR", "ccG", "ccB", "mX", "mY", "dX", "dY"})
        EXPECT_EQ(device.findTrack(std::string("foreground") + suffix), -1) << suffix;
    // The order the tracks were asked for.
    std::vector<std::string> names;
    for (const SyncTrack* track : device.tracks)
        names.push_back(track->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Exposure", "Part", "curCam", "foregroundoNo", "foregroundA"}));
}

TEST_F(SharedResourcesTest, SharedShadersDeclareOnlyTheMatricesEveryUserStores)
{
    // Mesh drawing ends the program when a declared per-mesh uniform was not stored, so each
    // shader may declare no more than its sparest user stores: part one's cards store only
    // "mvpMat" and "nMat" for zPass, the muzzle flashes only "mvpMat" for textureOnly, part one
    // only "mvMat", "mvpMat" and "nMat" for diffuse; the others' users store the whole set.
    initShared();
    const std::vector<std::string> all = {"mMat", "vMat", "pMat", "mvMat", "mvpMat", "nMat"};
    struct Row {
        const Shader* shader;
        std::vector<std::string> stored;
    };
    const Row table[] = {
        {&demo.zPass, {"mvpMat", "nMat"}},
        {&demo.textureOnly, {"mvpMat"}},
        {&demo.diffuse, {"mvMat", "mvpMat", "nMat"}},
        {&demo.celShading, all},
        {&demo.celShadingLightmap, all},
        {&demo.edgesScreenOne, all},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.shader->name);
        EXPECT_FALSE(row.shader->uniforms.empty());
        for (const UniformDecl& decl : row.shader->uniforms) {
            EXPECT_NE(std::find(row.stored.begin(), row.stored.end(), decl.name), row.stored.end()) << decl.name;
            EXPECT_EQ(decl.type, decl.name == "nMat" ? 3 : 4) << decl.name;
        }
    }
}

