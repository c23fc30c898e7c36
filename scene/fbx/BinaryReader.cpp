// Binary FBX: a 27-byte header (magic, version), then records. A record header holds the offset
// just past the record, its value count and value bytes (32-bit fields before version 7.5, 64-bit
// from it), then its name; its values follow, then its children, closed by an all-zero header.
#include "scene/fbx/FbxFile.h"

#include "core/DataFile.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";  // 20 characters, then 0x00
constexpr size_t kHeaderSize = 27;
// Deeper nesting than any writer produces; bounds the recursion.
constexpr int kMaxDepth = 64;
// zlib cannot expand data by more than about 1032 times; a larger claimed size is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;

class Parser {
public:
    std::string_view bytes;
    size_t pos = kHeaderSize;
    bool wide = false;
    uint64_t maxDecoded = kFbxMaxDecodedBytes;
    uint64_t decoded = 0;  // what the arrays read so far take in memory
    std::string error;

    bool fail(const std::string& what)
    {
        if (error.empty())
            error = "fbx: binary at byte " + std::to_string(pos) + ": " + what;
        return false;
    }

    template <typename T>
    bool get(T& value, size_t end)
    {
        if (pos > end || end - pos < sizeof(T))
            return fail("truncated value");
        std::memcpy(&value, bytes.data() + pos, sizeof(T));
        pos += sizeof(T);
        return true;
    }

    bool offsetField(uint64_t& value, size_t end)
    {
        if (wide)
            return get<uint64_t>(value, end);
        uint32_t v = 0;
        if (!get<uint32_t>(v, end))
            return false;
        value = v;
        return true;
    }

    size_t headerSize() const { return wide ? 25 : 13; }

    template <typename T, typename Out>
    bool decodeArray(const char* data, uint32_t count, std::vector<Out>& out)
    {
        out.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            T v;
            std::memcpy(&v, data + static_cast<size_t>(i) * sizeof(T), sizeof(T));
            out[i] = static_cast<Out>(v);
        }
        return true;
    }

    bool array(FbxValue& v, size_t end)
    {
        uint32_t count = 0, encoding = 0, stored = 0;
        if (!get(count, end) || !get(encoding, end) || !get(stored, end))
            return false;
        if (stored > end - pos)
            return fail("array data past the end of its record");
        size_t elem = (v.type == 'd' || v.type == 'l') ? 8 : (v.type == 'b' ? 1 : 4);
        uint64_t size = static_cast<uint64_t>(count) * elem;
        if (encoding == 0 && size != stored)
            return fail("array of " + std::to_string(count) + " entries stored in " + std::to_string(stored) + " bytes");
        if (encoding == 1 && size > static_cast<uint64_t>(stored) * kMaxInflateRatio + 64)
            return fail("compressed array claims " + std::to_string(count) + " entries from " + std::to_string(stored) + " bytes");
        if (encoding > 1)
            return fail("unknown array encoding " + std::to_string(encoding));
        // Every entry is held as 8 bytes. The sum is checked before this array is inflated or
        // allocated, so that nothing near the bound is ever asked for past it.
        const uint64_t held = static_cast<uint64_t>(count) * 8;
        if (held > maxDecoded - decoded)
            return fail("arrays decode to more than the " + byteCountText(maxDecoded) +
                        " one file may hold (at an array of " + std::to_string(count) + " entries)");
        decoded += held;
        const char* data = bytes.data() + pos;
        std::string inflated;
        if (encoding == 1) {
            inflated.resize(static_cast<size_t>(size));
            uLongf length = static_cast<uLongf>(size);
            int status = uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                                    reinterpret_cast<const Bytef*>(data), stored);
            if (status != Z_OK || length != size)
                return fail("bad zlib data in array (" + std::string(status == Z_OK ? "short" : zError(status)) + ")");
            data = inflated.data();
        }
        pos += stored;
        switch (v.type) {
        case 'b': return decodeArray<uint8_t>(data, count, v.integers);
        case 'i': return decodeArray<int32_t>(data, count, v.integers);
        case 'l': return decodeArray<int64_t>(data, count, v.integers);
        case 'f': return decodeArray<float>(data, count, v.reals);
        default: return decodeArray<double>(data, count, v.reals);
        }
    }

    bool value(FbxValue& v, size_t end)
    {
        if (pos >= end)
            return fail("truncated value list");
        v.type = bytes[pos++];
        switch (v.type) {
        case 'C': { uint8_t x = 0; if (!get(x, end)) return false; v.integer = x; return true; }
        case 'Y': { int16_t x = 0; if (!get(x, end)) return false; v.integer = x; return true; }
        case 'I': { int32_t x = 0; if (!get(x, end)) return false; v.integer = x; return true; }
        case 'L': { int64_t x = 0; if (!get(x, end)) return false; v.integer = x; return true; }
        case 'F': { float x = 0; if (!get(x, end)) return false; v.real = x; return true; }
        case 'D': { double x = 0; if (!get(x, end)) return false; v.real = x; return true; }
        case 'S':
        case 'R': {
            uint32_t length = 0;
            if (!get(length, end))
                return false;
            if (length > end - pos)
                return fail("string past the end of its record");
            v.text.assign(bytes.data() + pos, length);
            pos += length;
            return true;
        }
        case 'b': case 'i': case 'l': case 'f': case 'd':
            return array(v, end);
        default:
            --pos;
            return fail("unknown value type " + std::to_string(static_cast<unsigned char>(v.type)));
        }
    }

    // Whether a null record (end of a child list) starts at pos.
    bool atNullRecord(size_t end) const
    {
        size_t n = headerSize();
        if (end - pos < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (bytes[pos + i] != 0)
                return false;
        return true;
    }

    bool record(FbxRecord& r, size_t limit, int depth)
    {
        if (depth > kMaxDepth)
            return fail("records nested deeper than " + std::to_string(kMaxDepth));
        uint64_t endOffset = 0, valueCount = 0, valueBytes = 0;
        uint8_t nameLength = 0;
        if (!offsetField(endOffset, limit) || !offsetField(valueCount, limit) || !offsetField(valueBytes, limit) ||
            !get(nameLength, limit))
            return false;
        // The end must lie past this header (so every later "end - pos" is safe) and inside the parent.
        if (endOffset < pos || endOffset > limit)
            return fail("record end offset " + std::to_string(endOffset) + " outside its parent");
        size_t end = static_cast<size_t>(endOffset);
        if (nameLength > end - pos)
            return fail("record name past the record's end");
        r.name.assign(bytes.data() + pos, nameLength);
        pos += nameLength;
        if (valueBytes > end - pos)
            return fail("values of " + r.name + " past the record's end");
        size_t valuesEnd = pos + static_cast<size_t>(valueBytes);
        // Every value takes at least two bytes, which bounds the count by the file.
        if (valueCount > valueBytes / 2 + 1)
            return fail(r.name + " claims " + std::to_string(valueCount) + " values in " + std::to_string(valueBytes) + " bytes");
        r.values.resize(static_cast<size_t>(valueCount));
        for (FbxValue& v : r.values)
            if (!value(v, valuesEnd))
                return false;
        if (pos != valuesEnd)
            return fail("value bytes of " + r.name + " do not match its values");
        while (pos < end) {
            if (atNullRecord(end)) {
                pos += headerSize();
                break;
            }
            if (!record(r.children.emplace_back(), end, depth + 1))
                return false;
        }
        if (pos != end)
            return fail("children of " + r.name + " do not end at the record's end");
        return true;
    }
};

}  // namespace

bool fbxIsBinary(std::string_view bytes)
{
    return bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) == 0;
}

bool fbxReadBinary(std::string_view bytes, FbxRecord& root, std::string& error, uint64_t maxDecodedBytes)
{
    root = FbxRecord();
    if (!fbxIsBinary(bytes)) {
        error = "fbx: not a binary FBX file";
        return false;
    }
    uint32_t version = 0;
    std::memcpy(&version, bytes.data() + 23, sizeof(version));
    if (version < 7000 || version >= 8000) {
        error = "fbx: binary FBX version " + std::to_string(version) + " is not supported (7.1 to 7.5 are)";
        return false;
    }
    Parser p;
    p.bytes = bytes;
    p.wide = version >= 7500;
    p.maxDecoded = maxDecodedBytes;
    // Top-level records run to an all-zero header, which every writer puts there: without it the
    // file was cut short. The footer after it is not needed.
    while (!p.atNullRecord(bytes.size())) {
        if (bytes.size() - p.pos < p.headerSize()) {
            p.fail("truncated: no end-of-file record");
            break;
        }
        if (!p.record(root.children.emplace_back(), bytes.size(), 0))
            break;
    }
    if (!p.error.empty()) {
        error = p.error;
        root = FbxRecord();
        return false;
    }
    if (root.children.empty()) {
        error = "fbx: binary FBX file without records";
        return false;
    }
    return true;
}
