#include "scene/SceneImport.h"

#include "core/Log.h"
#include "scene/fbx/FbxImporter.h"

#include <deque>
#include <memory>

namespace {

// Every imported scene, held to the end of the process.
std::deque<std::unique_ptr<FbxScene>>& importedScenes()
{
    static std::deque<std::unique_ptr<FbxScene>> scenes;
    return scenes;
}

}  // namespace

FbxScene* loadFbxScene(const std::string& path, FbxManager* manager)
{
    FbxScene* scene = importedScenes().emplace_back(std::make_unique<FbxScene>()).get();
    scene->name = "";
    FbxImporter importer;
    if (!importer.initialize(path, manager ? manager->ioSettings : nullptr))
        errorLog << "Call to FbxImporter::Initialize() failed.\n" << "Error returned: " << importer.lastError << std::endl;
    if (!importer.import(*scene))
        errorLog << "Call to FbxImporter::Import() failed.\n" << "Error returned: " << importer.lastError << std::endl;
    return scene;
}
