#pragma once
// The scenes' own pictures: diffuse textures of the meshes and their baked lightmaps, painted to
// match the geometry (facade windows line up with lightmap windows, lamp pools with streets).

#include <string>

// Writes them under root ("<run>/textures/"); false on the first failure.
bool writeSceneTextures(const std::string& root);
