#pragma once
// Importing an FBX scene file once per file; the parts build their meshes, cameras and lights from
// the returned scene. Import failures are fatal. The scenes stay alive until the process ends.

#include <string>

struct FbxScene;
class FbxManager;

// Reads the file (binary or ASCII FBX) with the manager's settings; blocks until done.
FbxScene* loadFbxScene(const std::string& path, FbxManager* manager);
