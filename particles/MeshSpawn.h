#pragma once
// Scattering particles over a mesh of a scene: random points on its triangles, each triangle
// getting a share of the points in proportion to its area. Runs on the host (part four's spawns).

#include "render/VectorMath.h"

#include <string>

struct FbxScene;

// Writes up to `count` points (w = 0) from the start of `positions`, in the mesh's own coordinates,
// onto the triangles of the root child named meshName (the last of that name); the entries after
// the last point written keep their contents. Logs the mesh name and prints the time taken. A
// missing node, a node without a mesh or a polygon that is not a triangle is fatal.
void spawnParticlesFromMesh(const std::string& meshName, int count, Vec4* positions, const FbxScene* scene);
