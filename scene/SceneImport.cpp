#include "scene/SceneImport.h"

#include "core/Log.h"
#include "scene/fbx/FbxImporter.h"

#include <deque>
#include <memory>
#include <new>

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
    // The reader bounds what one file may decode to; memory can still run out below that bound
    // (little left, or an address-space limit). That ends the start like any failed import,
    // naming the file, once what was read is freed, rather than through std::terminate.
    const char* step = "Initialize";
    try {
        FbxImporter importer;
        if (!importer.initialize(path, manager ? manager->ioSettings : nullptr))
            errorLog << "Call to FbxImporter::Initialize() failed.\n" << "Error returned: " << importer.lastError << std::endl;
        step = "Import";
        if (!importer.import(*scene))
            errorLog << "Call to FbxImporter::Import() failed.\n" << "Error returned: " << importer.lastError << std::endl;
    } catch (const std::bad_alloc&) {
        *scene = FbxScene();
        errorLog << "Call to FbxImporter::" << step << "() failed.\n"
                 << "Error returned: fbx: not enough memory to read the file (" << path << ")" << std::endl;
    }
    return scene;
}
