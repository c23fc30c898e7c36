#pragma once
// Helpers for tests that read and write FBX files in a temporary directory.

#include "scene/fbx/FbxImporter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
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

// A binary FBX 7.4 file with one top-level record whose value bytes are given.
inline std::string fbxBinaryWithRecord(const std::string& name, const std::string& values, uint32_t valueCount)
{
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    uint32_t version = 7400;
    out.append(reinterpret_cast<const char*>(&version), 4);
    uint32_t end = static_cast<uint32_t>(out.size() + 13 + name.size() + values.size());
    uint32_t header[3] = {end, valueCount, static_cast<uint32_t>(values.size())};
    out.append(reinterpret_cast<const char*>(header), sizeof(header));
    out.push_back(static_cast<char>(name.size()));
    out += name + values;
    out.append(13, '\0');
    return out;
}

// The value bytes of a zlib-compressed bool array ('b') of count zero entries: about a thousandth
// of count in bytes, compressed as tightly as zlib can, while it is read as count 8-byte entries.
inline std::string fbxCompressedZeroArray(uint32_t count)
{
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string zeros(1u << 20, '\0');
    std::string packed;
    char chunk[1 << 16];
    uint32_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(zeros.size()));
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            packed.append(chunk, sizeof chunk - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    const uint32_t head[3] = {count, 1, static_cast<uint32_t>(packed.size())};
    return "b" + std::string(reinterpret_cast<const char*>(head), sizeof head) + packed;
}
