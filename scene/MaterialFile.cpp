/*
 * Converts between a list of materials and their flat byte records. Each material gives the
 * fourteen floats that recordFields lists, each written as four bytes, low byte first. Packing and
 * unpacking walk the same field list, so the two stay in step. Unpacking overwrites fields in
 * place and stops where the bytes run out.
 */
#include "scene/MaterialFile.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// 56 / 4 = 14 floats a record, one for each pointer that recordFields returns.
constexpr size_t kFields = kMaterialRecordSize / 4;

// The fields of one record in file order; const or not as the material is.
template <typename M>
std::array<decltype(&std::declval<M&>().diffuse), kFields> recordFields(M& m)
{
    return {&m.diffuse, &m.specular.x, &m.specular.y, &m.specular.z, &m.specularReserved,
            &m.shininess, &m.dgA, &m.dgB, &m.dgC, &m.dgD, &m.edgeWidth, &m.edgeOverhang,
            &m.creaseThreshold, &m.renderSilhouettes};
}

uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float bitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

}  // namespace

std::string packMaterialRecords(const std::vector<Material>& materials)
{
    std::string bytes;
    bytes.reserve(materials.size() * kMaterialRecordSize);
    for (const Material& material : materials) {
        for (const float* field : recordFields(material)) {
            const uint32_t bits = floatBits(*field);
            // Low byte first: a float whose bits are 0x3F800000 appends 00 00 80 3F.
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<char>((bits >> (8 * b)) & 0xFFu));
        }
    }
    return bytes;
}

void unpackMaterialRecords(std::string_view bytes, std::vector<Material>& materials)
{
    size_t at = 0;
    for (Material& material : materials) {
        for (float* field : recordFields(material)) {
            // Stops at the first field with no byte left, leaving that field and every later field
            // of every material unchanged.
            if (at >= bytes.size())
                return;
            // Bytes are little-endian: a partial float replaces only its low bytes.
            uint32_t bits = floatBits(*field);
            for (uint32_t b = 0; b < 4 && at < bytes.size(); ++b, ++at) {
                bits &= ~(0xFFu << (8 * b));
                bits |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << (8 * b);
            }
            *field = bitsFloat(bits);
        }
    }
}
