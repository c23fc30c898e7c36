/*
 * Serialises timeline keys into the packed track file format and hands the bytes to
 * writeBinaryFile. Encoding is split out so the bytes can be produced without touching the file
 * system.
 */
#include "tools/content/TrackWriter.h"

#include "tools/content/FileOutput.h"

#include <cstdint>
#include <cstring>

namespace {

void putInt32(std::vector<unsigned char>& out, int32_t value)
{
    uint32_t bits = static_cast<uint32_t>(value);
    // Writes the low byte first, so the output is little-endian whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

}  // namespace

std::vector<unsigned char> encodeTrackFile(const std::vector<SyncKey>& keys)
{
    std::vector<unsigned char> out;
    // Three keys give 4 + 27 = 31 bytes.
    out.reserve(4 + 9 * keys.size());
    putInt32(out, static_cast<int32_t>(keys.size()));
    for (const SyncKey& key : keys) {
        putInt32(out, key.row);
        int32_t bits;
        // Copies the float's bit pattern unchanged, instead of converting its value.
        std::memcpy(&bits, &key.value, sizeof bits);
        putInt32(out, bits);
        out.push_back(static_cast<unsigned char>(static_cast<int8_t>(key.type)));
    }
    return out;
}

bool writeTrackFile(const std::string& path, const std::vector<SyncKey>& keys)
{
    return writeBinaryFile(path, encodeTrackFile(keys));
}
