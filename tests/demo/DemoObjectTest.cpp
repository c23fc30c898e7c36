// The Demo as an object: built empty without touching anything outside it, and destroyed
// backwards with every mesh writing its material file.

#include "render/RenderTestSupport.h"

#include "demo/Demo.h"
#include "scene/TextModeCodec.h"

#include <cstring>
#include <memory>

using rendertest::readFile;

class DemoObjectTest : public rendertest::RenderTest {};

TEST_F(DemoObjectTest, TheStaticDemoExistsBeforeMainWithNothingMade)
{
    EXPECT_EQ(&engine(), &demo.engine);
    EXPECT_EQ(demo.engine.width, 0);
    EXPECT_EQ(demo.engine.syncDevice, nullptr);
    EXPECT_EQ(demo.engine.currentShader, nullptr);
    EXPECT_EQ(demo.toneMappingParams.name, "Invalid");
    EXPECT_EQ(demo.toneMappingParams.buffer, 0u);
    EXPECT_EQ(demo.zPass.program, kNoProgram);
    EXPECT_EQ(overlayShader.program, kNoProgram);
    EXPECT_EQ(overlayShader.name, "Invalid");
}

TEST_F(DemoObjectTest, ConstructionLeavesEveryMemberEmpty)
{
    auto d = std::make_unique<Demo>();
    EXPECT_EQ(d->engine.width, 0);  // value-initialised here; the static one is zero-initialised
    for (const Shader* s : {&d->textureOnly, &d->celShading, &d->celShadingLightmap, &d->edgesScreen,
                            &d->edgesScreenOne, &d->edgesScreenThree, &d->diffuse, &d->zPass}) {
        EXPECT_EQ(s->program, kNoProgram);
        EXPECT_EQ(s->name, "Invalid");
        EXPECT_TRUE(s->samplers.empty());
    }
    EXPECT_EQ(d->toneMappingParams.name, "Invalid");
    EXPECT_EQ(d->toneMappingParams.buffer, 0u);
    EXPECT_TRUE(d->toneMappingParams.members.empty());
    EXPECT_EQ(d->sparkTexture.name, "empty");
    EXPECT_EQ(d->sparkTexture.id, kNoTexture);
    EXPECT_EQ(d->sparkTexture.slot, -1);
    EXPECT_EQ(d->exposureTrack, nullptr);
    EXPECT_EQ(d->partTrack, nullptr);
    EXPECT_EQ(d->curCamTrack, nullptr);
    EXPECT_EQ(d->partOneScene, nullptr);
    EXPECT_FALSE(d->linearForceKernel);
    EXPECT_TRUE(d->maskOverlay.frames.empty());
    EXPECT_TRUE(d->maskOverlay.name.empty());
    EXPECT_FALSE(d->maskOverlay.plain);
    EXPECT_EQ(d->maskOverlay.oNo, nullptr);
    EXPECT_TRUE(d->zPassFbo.attachments.empty());
    // Nothing was written by construction.
    EXPECT_EQ(logText(), "");
}

TEST_F(DemoObjectTest, DestructionWritesMaterialFilesAndTheFirstDeclaredMeshWinsASharedName)
{
    std::filesystem::create_directories("materials");
    {
        auto d = std::make_unique<Demo>();
        // Part two's generator mesh and part three's puff share the node name "puff1". The meshes
        // are set up as loading leaves them, their material files read.
        d->particleGenMesh.name = "puff1";
        d->particleGenMesh.materials.resize(1);
        d->particleGenMesh.materials[0].diffuse = 0.25f;
        d->particleGenMesh.materialsRead = true;
        d->puffMesh.name = "puff1";
        d->puffMesh.materials.resize(1);
        d->puffMesh.materials[0].diffuse = 0.75f;
        d->puffMesh.materialsRead = true;
        d->berettaMesh.name = "BERETTA";
        d->berettaMesh.materials.resize(2);
        d->berettaMesh.materialsRead = true;
    }
    const std::string puff = decodeTextMode(readFile("materials/puff1.material"));
    ASSERT_EQ(puff.size(), 56u);
    float diffuse = 0.0f;
    std::memcpy(&diffuse, puff.data(), 4);
    EXPECT_EQ(diffuse, 0.25f);
    EXPECT_EQ(decodeTextMode(readFile("materials/BERETTA.material")).size(), 112u);
    // Meshes never loaded write nothing.
    EXPECT_FALSE(std::filesystem::exists("materials/.material"));
}
