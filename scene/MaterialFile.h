#pragma once
// The records of a material file, "materials/" + mesh name + ".material": no header, 56 bytes a
// material in the mesh's order, fourteen little-endian 32-bit floats (diffuse, specular red, green,
// blue, the reserved float, shininess, dgA, dgB, dgC, dgD, edge width, edge overhang, crease
// threshold, render silhouettes). On disk the records pass through the text-mode translation
// (TextModeCodec.h); these functions work on the untranslated bytes.

#include "scene/Material.h"

#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMaterialRecordSize = 56;

// The records of every material, in order.
std::string packMaterialRecords(const std::vector<Material>& materials);

// Fills the materials' fields in order from as many bytes as there are: a short file fills what
// it holds (possibly the low bytes of one float) and leaves the rest; extra bytes are ignored.
void unpackMaterialRecords(std::string_view bytes, std::vector<Material>& materials);
