#pragma once
// FBX files to and from the node-record tree. The readers check every length and offset against
// the file they were given, bound nesting, counts and decompressed sizes by it, and report the
// first fault as text (naming where it is) instead of failing later; they never throw.

#include "scene/fbx/FbxRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the arrays of one binary file may decode to in memory, all together, each entry widened to
// 8 bytes: about a thousand times the largest scene of the show. A few kilobytes of zlib data can
// claim gigabytes, each within the ratio zlib allows.
constexpr uint64_t kFbxMaxDecodedBytes = 1024ull * 1024ull * 1024ull;

// Whether the bytes start with the binary FBX magic.
bool fbxIsBinary(std::string_view bytes);
// Reads a binary FBX file (versions 7.1 to 7.5, 32- and 64-bit offsets) into root's children;
// fails before decoding the array that would take its arrays past maxDecodedBytes.
bool fbxReadBinary(std::string_view bytes, FbxRecord& root, std::string& error,
                   uint64_t maxDecodedBytes = kFbxMaxDecodedBytes);
// Reads an ASCII FBX 7.x file into root's children.
bool fbxReadAscii(std::string_view bytes, FbxRecord& root, std::string& error);
// Writes root's children as a binary FBX file of the version (7400 by default; 7500 and above
// write 64-bit offsets). Arrays above a few dozen entries are zlib-compressed.
std::string fbxWriteBinary(const FbxRecord& root, uint32_t version = 7400);
