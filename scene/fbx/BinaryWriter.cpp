/*
 * Serializes a record tree into the bytes of a binary FBX file. fbxWriteBinary writes the magic
 * and version, then has a Writer emit each top-level record depth-first into one growing string,
 * then appends the fixed footer. Each record header is written with zero placeholders, and its
 * value byte length and end offset are patched in once they are known. Every integer and offset is
 * appended in host byte order. The version alone chooses between 32-bit and 64-bit header fields.
 */
#include "scene/fbx/FbxFile.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";  // followed by 0x00 0x1A 0x00

// Fixed trailer of the format: a footer id, padding to 16 bytes, the version, 120 zero bytes and
// a closing magic. Readers of other tools look for it.
constexpr unsigned char kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                         0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr unsigned char kFooterMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                            0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// Arrays at least this long in bytes are compressed, as other writers do.
constexpr size_t kCompressFrom = 128;

// Offsets patched into headers are positions in out, and out begins at the first byte of the file,
// so they are file offsets.
class Writer {
public:
    std::string out;
    bool wide = false;  // 64-bit offsets and counts in record headers

    // Appends the value's bytes exactly as they lie in memory, with no byte-order conversion.
    template <typename T>
    void put(T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        out.append(bytes, sizeof(T));
    }

    // Overwrites bytes already appended, so at + sizeof(T) must not pass out.size().
    template <typename T>
    void patch(size_t at, T value)
    {
        std::memcpy(out.data() + at, &value, sizeof(T));
    }

    void offsetField(uint64_t value) { wide ? put<uint64_t>(value) : put<uint32_t>(static_cast<uint32_t>(value)); }
    void patchOffset(size_t at, uint64_t value)
    {
        wide ? patch<uint64_t>(at, value) : patch<uint32_t>(at, static_cast<uint32_t>(value));
    }
    // Three offset fields plus the one-byte name length: 3*4+1 = 13 bytes narrow, 3*8+1 = 25 bytes
    // wide.
    size_t headerSize() const { return wide ? 25 : 13; }

    // An all-zero header of the current width, which readers take as the end of a child list.
    void nullRecord() { out.append(headerSize(), '\0'); }

    // Layout: the type code, the element count, an encoding flag (1 for zlib, 0 for raw), the byte
    // length and then the data. Each element is cast to T before it is stored.
    template <typename T, typename S>
    void array(char type, const std::vector<S>& values)
    {
        std::string raw;
        raw.resize(values.size() * sizeof(T));
        for (size_t i = 0; i < values.size(); ++i) {
            T v = static_cast<T>(values[i]);
            std::memcpy(raw.data() + i * sizeof(T), &v, sizeof(T));
        }
        out.push_back(type);
        put<uint32_t>(static_cast<uint32_t>(values.size()));
        // The threshold counts bytes, not entries: 32 int32 values (128 bytes) are compressed,
        // while 31 (124 bytes) are stored raw.
        if (raw.size() >= kCompressFrom) {
            uLongf size = compressBound(static_cast<uLong>(raw.size()));
            std::string packed(size, '\0');
            if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                          static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) == Z_OK) {
                put<uint32_t>(1);
                put<uint32_t>(static_cast<uint32_t>(size));
                out.append(packed.data(), size);
                return;
            }
        }
        // Also reached when compress2 fails, so the array is then stored raw.
        put<uint32_t>(0);
        put<uint32_t>(static_cast<uint32_t>(raw.size()));
        out += raw;
    }

    // A type code outside the known set is written as an empty 'S' string, so the value count in
    // the header stays correct.
    void value(const FbxValue& v)
    {
        switch (v.type) {
        case 'C': out.push_back('C'); put<uint8_t>(v.integer ? 1 : 0); break;
        case 'Y': out.push_back('Y'); put<int16_t>(static_cast<int16_t>(v.integer)); break;
        case 'I': out.push_back('I'); put<int32_t>(static_cast<int32_t>(v.integer)); break;
        case 'L': out.push_back('L'); put<int64_t>(v.integer); break;
        case 'F': out.push_back('F'); put<float>(static_cast<float>(v.real)); break;
        case 'D': out.push_back('D'); put<double>(v.real); break;
        case 'R':
        case 'S':
            out.push_back(v.type);
            put<uint32_t>(static_cast<uint32_t>(v.text.size()));
            out += v.text;
            break;
        case 'b': array<uint8_t>('b', v.integers); break;
        case 'i': array<int32_t>('i', v.integers); break;
        case 'l': array<int64_t>('l', v.integers); break;
        case 'f': array<float>('f', v.reals); break;
        case 'd': array<double>('d', v.reals); break;
        default: out.push_back('S'); put<uint32_t>(0); break;
        }
    }

    // Recursive. The header is first written with zero end offset and zero value byte length. Both
    // are patched once the values, and then the children, have been appended.
    void record(const FbxRecord& r)
    {
        size_t start = out.size();
        offsetField(0);
        offsetField(r.values.size());
        offsetField(0);
        // The name length is a single byte, so longer names are cut to their first 255 bytes.
        std::string_view name(r.name.data(), std::min<size_t>(r.name.size(), 255));
        put<uint8_t>(static_cast<uint8_t>(name.size()));
        out += name;
        size_t valuesStart = out.size();
        for (const FbxValue& v : r.values)
            value(v);
        size_t field = wide ? 8 : 4;
        // The third header field, two fields past start, receives the byte length of the values
        // alone.
        patchOffset(start + 2 * field, out.size() - valuesStart);
        for (const FbxRecord& child : r.children)
            record(child);
        // A record without values still closes with a null record, so readers can tell an empty
        // record from the end of a list.
        if (!r.children.empty() || r.values.empty())
            nullRecord();
        // The end offset is the absolute position just after this record's children and closing
        // null record.
        patchOffset(start, out.size());
    }
};

}  // namespace

// The root record itself is not written. Its children become the top-level records.
std::string fbxWriteBinary(const FbxRecord& root, uint32_t version)
{
    Writer w;
    // Version 7500 and above use 8-byte header fields; 7400 uses 4-byte ones.
    w.wide = version >= 7500;
    w.out.append(kMagic, sizeof(kMagic) - 1);
    w.out.push_back('\0');
    w.out.push_back('\x1a');
    w.out.push_back('\0');
    w.put<uint32_t>(version);
    for (const FbxRecord& r : root.children)
        w.record(r);
    // This null record closes the top-level list before the footer begins.
    w.nullRecord();
    w.out.append(reinterpret_cast<const char*>(kFooterId), sizeof(kFooterId));
    w.out.append(4, '\0');
    // Pads the footer to a multiple of 16 bytes. For example, a size of 1000 gives 1000 % 16 = 8,
    // so 8 zero bytes are added.
    size_t pad = 16 - (w.out.size() % 16);
    w.out.append(pad, '\0');
    w.put<uint32_t>(version);
    w.out.append(120, '\0');
    w.out.append(reinterpret_cast<const char*>(kFooterMagic), sizeof(kFooterMagic));
    return w.out;
}
