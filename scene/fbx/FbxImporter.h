#pragma once
// Importing an FBX file into an FbxScene. Per file: initialize the importer from the path (reads
// the file and detects binary or ASCII), then import into an empty scene. Either step returns
// false on failure and leaves the reason in lastError; nothing is thrown and a bad file never
// crashes, hangs or exhausts memory (every size is bounded by the file's own).

#include "scene/fbx/FbxManager.h"
#include "scene/fbx/FbxRecord.h"
#include "scene/fbx/FbxScene.h"

#include <string>

// Reads one file; used once and dropped.
class FbxImporter {
public:
    std::string lastError;  // why the last step failed
    std::string path;
    std::string bytes;      // the whole file, after initialize
    bool binary = false;

    // Reads the file and checks its kind; false when it cannot be read or is not FBX.
    bool initialize(const std::string& path, const FbxIOSettings* settings);
    // Parses the file into the scene; false (scene emptied) when it is not a valid FBX scene.
    bool import(FbxScene& scene);
};

// Builds the scene's objects and connections from a node-record tree; false with a reason when
// the records do not make a consistent scene (indices out of range, mismatched arrays).
bool fbxSceneFromRecords(const FbxRecord& root, FbxScene& scene, std::string& error);
