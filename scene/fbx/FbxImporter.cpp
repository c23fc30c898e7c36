/*
 * Loads one FBX file for parsing. initialize reads the whole file under a size cap, detects binary
 * or ASCII and keeps the bytes. import then parses those bytes into a record tree and builds the
 * scene from it. import depends on the bytes and binary flag that initialize left behind.
 */
#include "scene/fbx/FbxImporter.h"

#include "core/DataFile.h"
#include "scene/fbx/FbxFile.h"

namespace {

// Far beyond the show's scenes (under a megabyte each); the whole file is held in memory.
constexpr size_t kMaxFbxFileBytes = 1024u * 1024u * 1024u;

}  // namespace

bool FbxImporter::initialize(const std::string& filePath, const FbxIOSettings* settings)
{
    (void)settings;  // every import reads everything; the settings carry no choice yet
    path = filePath;
    bytes.clear();
    lastError.clear();
    // The read is capped at kMaxFbxFileBytes, so an oversized file fails here with a problem text
    // rather than being loaded.
    DataFile file = readDataFile(filePath, kMaxFbxFileBytes);
    if (!file.problem.empty()) {
        lastError = "fbx: cannot open " + filePath + " (" + file.problem + ")";
        return false;
    }
    bytes = std::move(file.bytes);
    if (fbxIsBinary(bytes)) {
        binary = true;
        return true;
    }
    binary = false;
    size_t first = bytes.find_first_not_of(" \t\r\n");
    // A loose ASCII check: "FBX" must appear somewhere, and the first non-whitespace byte must be
    // ';', an uppercase letter or the start of a UTF-8 byte order mark.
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
    // The scene is reset both before parsing and again on failure, so a failed import never leaves
    // a partial scene behind.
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
