#pragma once
// Writing timeline track files: the exact bytes the show's timeline reads back
// (int32 key count, then per key int32 row, float32 value, int8 type; little-endian, packed).
// The caller owns the keys; these functions only encode and write them.

#include "core/timeline/SyncDevice.h"

#include <string>
#include <vector>

// The file image of a track: 4 + 9 * keys.size() bytes.
std::vector<unsigned char> encodeTrackFile(const std::vector<SyncKey>& keys);

// Writes the encoded track to path (its folder must exist); false when the file cannot be written.
bool writeTrackFile(const std::string& path, const std::vector<SyncKey>& keys);
