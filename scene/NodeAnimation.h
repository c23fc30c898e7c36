#pragma once
// Loading the nine animation channels of a scene node into a curve set (AnimCurve.h), from the
// scene's one animation stack and layer. A channel without a curve is held at the node's static
// value. Meshes, cameras, lights and the cone emitters load their curves this way.

#include "scene/AnimCurve.h"

#include <string>

struct FbxScene;

// Appends the channels TX ... SZ of the node (or, with node -1, of the root's last child named
// name) to set; scale multiplies the translation curves.
void loadNodeAnimation(const FbxScene* scene, AnimCurveSet& set, const std::string& name, float scale, int node);
