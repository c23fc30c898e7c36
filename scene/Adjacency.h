#pragma once
// Index buffer for drawing de-indexed triangles with adjacency (GL_TRIANGLES_ADJACENCY): six corner
// indices per triangle, the triangle's own corners interleaved with the far corner of the
// neighbour across each edge. Neighbours are found through shared control points; corners are
// numbered 3 * triangle + k, as the mesh's de-indexed vertices are.

#include <cstdint>
#include <vector>

// Six indices per triangle from three control-point indices per triangle.
std::vector<uint32_t> buildAdjacencyIndices(int triangleCount, const int* controlPoints);
