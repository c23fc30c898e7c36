/*
 * Holds the manager's lifetime: its destructor frees the IO settings, and createFbxManager fills
 * an empty slot once.
 */
#include "scene/fbx/FbxManager.h"

#include "core/Log.h"

#include <new>

FbxManager::~FbxManager()
{
    delete ioSettings;
}

const char* FbxManager::versionText()
{
    return "1.0";
}

const char* FbxManager::fullVersionText()
{
    return "tarvex-fbx 1.0 (binary 7.1-7.5, ASCII 7.x reader; binary 7.4 writer)";
}

void createFbxManager(FbxManager*& slot)
{
    if (slot)
        return;
    // The nothrow form yields null instead of throwing when allocation fails.
    slot = new (std::nothrow) FbxManager();
    if (!slot)
        errorLog << "Unable to create the FBX SDK manager" << std::endl;
    infoLog << "FBX SDK version " << FbxManager::fullVersionText() << std::endl;
    slot->ioSettings = new FbxIOSettings{"IOSRoot"};
}
