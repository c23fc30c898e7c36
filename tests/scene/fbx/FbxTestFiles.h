#pragma once
// Helpers for tests that read and write FBX files in a temporary directory.

#include "scene/fbx/FbxImporter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A path in the temporary directory unique to this process and tag.
inline std::string fbxTempPath(const std::string& tag)
{
    return (std::filesystem::temp_directory_path() / ("tarvex-fbx-" + std::to_string(getpid()) + "-" + tag)).string();
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Imports a file the way scene loading does; returns false with the importer's error.
inline bool importFile(const std::string& path, FbxScene& scene, std::string& error)
{
    FbxIOSettings settings{"IOSRoot"};
    FbxImporter importer;
    if (!importer.initialize(path, &settings) || !importer.import(scene)) {
        error = importer.lastError;
        return false;
    }
    return true;
}

// Imports bytes through a temporary file.
inline bool importBytes(const std::string& bytes, FbxScene& scene, std::string& error, const std::string& tag = "bytes.fbx")
{
    std::string path = fbxTempPath(tag);
    writeBytes(path, bytes);
    bool ok = importFile(path, scene, error);
    std::filesystem::remove(path);
    return ok;
}
