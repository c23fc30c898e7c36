#pragma once
// The scene-import manager: the one object the engine creates at start-up and hands to every
// scene import. It carries the version text of our FBX layer and the IO settings ("IOSRoot") that
// imports are given. createFbxManager fills the engine's slot once; the manager is never freed.

#include <string>

// Import settings handed to every import; named as the engine names them.
struct FbxIOSettings {
    std::string name;  // "IOSRoot"
};

// The manager of the FBX layer.
class FbxManager {
public:
    FbxIOSettings* ioSettings = nullptr;  // set by createFbxManager; owned by the manager

    FbxManager() = default;
    FbxManager(const FbxManager&) = delete;
    FbxManager& operator=(const FbxManager&) = delete;
    ~FbxManager();

    // Short version text of the layer, e.g. "1.0".
    static const char* versionText();
    // Full version text: what the layer reads and writes.
    static const char* fullVersionText();
};

// Creates the manager into the slot unless it already holds one; logs the version and gives the
// manager its IO settings named "IOSRoot". Failure to create it is fatal.
void createFbxManager(FbxManager*& slot);
