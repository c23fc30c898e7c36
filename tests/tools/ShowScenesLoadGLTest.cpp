// Loads every mesh of the generated scenes with the show's own mesh loader and the request lists
// the parts use, textures and lightmaps included (in a GL context): any missing node, attribute,
// texture or wrong layer is fatal there, so this is the content as the show will take it.

#include "scene/Mesh.h"

#include "core/EngineState.h"
#include "scene/SceneImport.h"
#include "scene/fbx/FbxManager.h"
#include "scene/fbx/FbxScene.h"

#include "GlTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Request lists passed straight to loadFromFbx. The test reads a 4 in a list as "every material
// needs a diffuse texture in slot 0" and an 8 as "every material needs a lightmap in slot 1".
// kLightmapped is kStandard with 8 added.
const std::vector<int> kStandard = {0, 1, 2, 4, 5, 6};
const std::vector<int> kLightmapped = {0, 1, 2, 4, 5, 6, 8};

// One load as a part performs it. The fields map one to one onto loadFromFbx's arguments: scene
// file, node, up to two parent node names (the string "null" where there is none) and the request
// list.
struct Load {
    const char* file;
    std::string node;
    std::string parent;
    std::string parentTwo;
    std::vector<int> requests;
};

// Builds the 123 loads the test runs. Consecutive entries from the same file share one opened
// scene. scene1u.fbx appears both at the start and again after the fixed entries, so that file is
// opened more than once.
std::vector<Load> showLoads()
{
    std::vector<Load> loads = {{"scene1u.fbx", "podloze", "null", "null", kStandard},
                               {"scene1u.fbx", "logo", "null", "null", {0}},
                               {"scene2b.fbx", "cityGround", "null", "null", kLightmapped},
                               {"scene2b.fbx", "ground", "null", "null", kStandard},
                               {"scene2b.fbx", "skydome", "null", "null", kStandard},
                               {"particles.fbx", "puff1", "null", "null", {0, 2}},
                               {"scene3.fbx", "puff1", "null", "null", {0, 1, 4}},
                               {"scene3.fbx", "BERETTA", "puff1", "null", kStandard},
                               {"scene3.fbx", "flash_left", "BERETTA", "puff1", kStandard},
                               {"scene3.fbx", "flash_front", "BERETTA", "puff1", kStandard},
                               {"scene4.fbx", "greets_1", "null", "null", kStandard},
                               {"scene5.fbx", "koncowka", "null", "null", kStandard},
                               {"scene5.fbx", "koncowkaTwo", "null", "null", kStandard}};
    // Card and nickname nodes are numbered from 1, giving kartki1 to kartki23 and ksywa1 to
    // ksywa4.
    for (int i = 1; i <= 23; ++i)
        loads.push_back({"scene1u.fbx", "kartki" + std::to_string(i), "null", "null", kStandard});
    for (int i = 1; i <= 4; ++i)
        loads.push_back({"scene1u.fbx", "ksywa" + std::to_string(i), "null", "null", kStandard});
    // Building counts per group g = 1..8 sum to 65. Names are zero padded: g = 3, b = 5 gives
    // "bud3_05", and the longest name, "bud3_12", fits easily in 16 bytes.
    const int counts[8] = {4, 10, 13, 7, 10, 7, 7, 7};
    for (int g = 1; g <= 8; ++g)
        for (int b = 0; b < counts[g - 1]; ++b) {
            char name[16];
            std::snprintf(name, sizeof name, "bud%d_%02d", g, b);
            loads.push_back({"scene2b.fbx", name, "null", "null", kLightmapped});
        }
    // Rocket nodes carry their index in parentheses, for example "rakieta_(3)".
    for (int r = 1; r <= 5; ++r)
        loads.push_back({"scene2.fbx", "rakieta_(" + std::to_string(r) + ")", "null", "null", kStandard});
    for (int g = 1; g <= 8; ++g)
        loads.push_back({"scene4.fbx", "greet" + std::to_string(g), "null", "null", {0}});
    for (const char* name : {"arms_1", "Robot_Warrior", "ring_1", "building_1", "building_glow"})
        loads.push_back({"scene5.fbx", name, "null", "null", kLightmapped});
    return loads;
}

}  // namespace

TEST(ShowScenesLoad, EveryMeshLoadsWithItsPartsRequests)
{
    REQUIRE_GL_CONTEXT();
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    // Work in a folder of our own so the meshes' material files land there, not in the run folder.
    fs::path previous = fs::current_path();
    // The process id keeps concurrent runs apart. remove_all clears anything left by an earlier
    // run with the same id before the folder is rebuilt.
    fs::path dir = fs::temp_directory_path() / ("tarvex-content-load-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "materials");
    // The symlinks let the relative "scenes/..." and "textures/..." paths resolve into the run
    // folder, while "materials" stays a real local folder.
    fs::create_directory_symlink(fs::path(runDir) / "scenes", dir / "scenes");
    fs::create_directory_symlink(fs::path(runDir) / "textures", dir / "textures");
    fs::current_path(dir);

    // The manager is created once per process and reused if another test already made it.
    if (!engine().fbxManager)
        createFbxManager(engine().fbxManager);
    {
        // Every mesh stays alive until the end of this inner scope. They are destroyed there,
        // before the working directory is restored and the temporary folder removed.
        std::vector<std::unique_ptr<Mesh>> meshes;
        std::string lastFile;
        FbxScene* scene = nullptr;
        for (const Load& load : showLoads()) {
            // lastFile starts empty, so the first load always opens its scene. Later loads open a
            // scene only when the file name changes.
            if (load.file != lastFile) {
                scene = loadFbxScene(std::string("scenes/") + load.file, engine().fbxManager);
                lastFile = load.file;
            }
            // Each failure below is tagged with the node being loaded.
            SCOPED_TRACE(load.node);
            auto mesh = std::make_unique<Mesh>();
            mesh->loadFromFbx(scene, load.node, 0, load.parent, load.parentTwo, load.requests);
            EXPECT_GT(mesh->triangleCount, 0);
            ASSERT_GE(mesh->materials.size(), 1u);
            bool diffuse = false, lightmap = false;
            // Which textures to demand comes from the request list itself, so a request list of
            // {0} checks neither slot.
            for (int r : load.requests) {
                diffuse |= r == 4;
                lightmap |= r == 8;
            }
            // Every material of a textured mesh has its diffuse map, and every lightmapped one its lightmap.
            for (const Material& m : mesh->materials) {
                if (diffuse) {
                    EXPECT_NE(m.textures[0].id, kNoTexture) << m.name;
                }
                if (lightmap) {
                    EXPECT_NE(m.textures[1].id, kNoTexture) << m.name;
                }
            }
            meshes.push_back(std::move(mesh));
        }
        // Sums the groups in showLoads: 13 fixed entries, 23 cards, 4 nicknames, 65 buildings, 5
        // rockets, 8 greetings and 5 part-six meshes.
        EXPECT_EQ(meshes.size(), 13u + 23u + 4u + 65u + 5u + 8u + 5u);
    }
    fs::current_path(previous);
    fs::remove_all(dir);
}
