#pragma once
// The seven kinds of vertex attribute a vertex source may read, with their names in the sources,
// their floats per vertex and the locations at which mesh drawing feeds them. The sources declare
// the locations themselves (layout(location = n)); nothing is bound by name at link time.

#include <string>

enum VertexAttributeType {
    InPos = 0,         // "inPos", 3 floats, location 0
    InUV0 = 1,         // "inUV0", 2 floats, location 1
    InUV1 = 2,         // "inUV1", 2 floats, never drawable
    InUV2 = 3,         // "inUV2", 2 floats, never drawable
    InUV3 = 4,         // "inUV3", 2 floats, never drawable
    InNormal = 5,      // "inNormal", 3 floats, location 4
    InUVLightMap = 6,  // "inUVLightMap", 2 floats, location 6
};

constexpr int kVertexAttributeTypeCount = 7;

// Names of the kinds in VertexAttributeType order; a process-wide object (see core/StaticOrder.h).
extern std::string vertexAttributeNames[kVertexAttributeTypeCount];

// Floats per vertex of each kind.
constexpr int vertexAttributeComponents[kVertexAttributeTypeCount] = {3, 2, 2, 2, 2, 3, 2};

// Shader location of each kind; -1 for the kinds mesh drawing refuses.
constexpr int vertexAttributeLocations[kVertexAttributeTypeCount] = {0, 1, -1, -1, -1, 4, 6};
