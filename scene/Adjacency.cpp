#include "scene/Adjacency.h"

#include <cstddef>
#include <unordered_map>

namespace {

struct HalfEdge {
    uint32_t destination;  // control point the edge points to
    uint32_t corner;       // corner index of that destination in its triangle
    int opposite;          // the half-edge running the other way in a neighbour, or -1
    int next;              // the following half-edge of the same triangle
};

// Both control-point indices in full: a key of two 16-bit halves would make edges between
// control points 65536 apart collide on larger meshes.
uint64_t edgeKey(uint32_t from, uint32_t to)
{
    return static_cast<uint64_t>(from) | (static_cast<uint64_t>(to) << 32);
}

}  // namespace

std::vector<uint32_t> buildAdjacencyIndices(int triangleCount, const int* controlPoints)
{
    const size_t triangles = triangleCount > 0 ? static_cast<size_t>(triangleCount) : 0;
    std::vector<HalfEdge> edges(3 * triangles);
    std::unordered_map<uint64_t, int> byKey;
    byKey.reserve(3 * triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t point[3] = {static_cast<uint32_t>(controlPoints[3 * t]),
                                   static_cast<uint32_t>(controlPoints[3 * t + 1]),
                                   static_cast<uint32_t>(controlPoints[3 * t + 2])};
        for (uint32_t k = 0; k < 3; ++k) {
            // Half-edge k runs from corner k to corner k + 1 of the triangle.
            const uint32_t to = (k + 1) % 3;
            const size_t e = 3 * t + k;
            edges[e] = {point[to], static_cast<uint32_t>(3 * t + to), -1, static_cast<int>(3 * t + to)};
            // A key entered again replaces the earlier half-edge, which keeps no neighbour.
            byKey[edgeKey(point[k], point[to])] = static_cast<int>(e);
        }
    }
    for (const auto& [key, e] : byKey) {
        const uint64_t reverse = (key >> 32) | (key << 32);
        const auto found = byKey.find(reverse);
        if (found != byKey.end()) {
            edges[static_cast<size_t>(e)].opposite = found->second;
            edges[static_cast<size_t>(found->second)].opposite = e;
        }
    }
    auto farCorner = [&](size_t e) {
        const HalfEdge& opposite = edges[static_cast<size_t>(edges[e].opposite)];
        return edges[static_cast<size_t>(opposite.next)].corner;
    };
    std::vector<uint32_t> indices(6 * triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t first = static_cast<uint32_t>(3 * t);
        const size_t ab = 3 * t, bc = 3 * t + 1, ca = 3 * t + 2;
        const uint32_t adj01 = edges[ab].opposite >= 0 ? farCorner(ab) : first;
        const uint32_t adj12 = edges[bc].opposite >= 0 ? farCorner(bc) : adj01;
        const uint32_t adj20 = edges[ca].opposite >= 0 ? farCorner(ca) : first + 1;
        uint32_t* out = &indices[6 * t];
        out[0] = first;
        out[1] = adj01;
        out[2] = first + 1;
        out[3] = adj12;
        out[4] = first + 2;
        out[5] = adj20;
    }
    return indices;
}
