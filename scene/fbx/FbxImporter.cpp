#include "scene/fbx/FbxImporter.h"

#include "scene/fbx/FbxFile.h"

#include <fstream>
#include <sstream>

bool FbxImporter::initialize(const std::string& filePath, const FbxIOSettings* settings)
{
    (void)settings;  // every import reads everything; the settings carry no choice yet
    path = filePath;
    bytes.clear();
    lastError.clear();
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        lastError = "fbx: cannot open " + filePath;
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    bytes = std::move(content).str();
    if (fbxIsBinary(bytes)) {
        binary = true;
        return true;
    }
    binary = false;
    size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || bytes.find("FBX", 0) == std::string::npos ||
        !(bytes[first] == ';' || (bytes[first] >= 'A' && bytes[first] <= 'Z') || bytes.compare(first, 3, "\xEF\xBB\xBF") == 0)) {
        lastError = "fbx: " + filePath + " is neither binary nor ASCII FBX";
        bytes.clear();
        return false;
    }
    return true;
}

bool FbxImporter::import(FbxScene& scene)
{
    scene = FbxScene();
    FbxRecord root;
    std::string error;
    bool ok = binary ? fbxReadBinary(bytes, root, error) : fbxReadAscii(bytes, root, error);
    if (ok)
        ok = fbxSceneFromRecords(root, scene, error);
    if (!ok) {
        lastError = error + " (" + path + ")";
        scene = FbxScene();
    }
    return ok;
}
