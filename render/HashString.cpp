/*
 * The bytes are mixed four at a time as two little-endian 16-bit halves, then the one to three
 * bytes left over go through a branch for each remainder. A fixed run of shift, xor and add steps
 * spreads every bit at the end. All arithmetic wraps modulo 2^32.
 */
#include "render/HashString.h"

namespace {

// This reads little-endian on any machine: the bytes 0x34, 0x12 give 0x1234.
uint32_t word16(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

// The reference reads the tail byte through a signed char, so 0x80 and above sign-extend.
uint32_t signedByte(unsigned char c)
{
    // For example, 0x80 becomes 0xFFFFFF80, while 0x7F stays 0x7F.
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
}

}  // namespace

uint32_t hashString(std::string text)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    if (n == 0)
        return 0;
    uint32_t hash = static_cast<uint32_t>(n);
    size_t groups = n / 4;
    for (; groups > 0; --groups, data += 4) {
        hash += word16(data);
        const uint32_t tmp = (word16(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        hash += hash >> 11;
    }
    // A 7-byte string runs the loop once for bytes 0 to 3, then takes case 3 for bytes 4 to 6. A
    // length of 4 or 8 takes no branch.
    switch (n % 4) {
    case 3:
        hash += word16(data);
        hash ^= hash << 16;
        hash ^= signedByte(data[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += word16(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += signedByte(data[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}
