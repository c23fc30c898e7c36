#pragma once
// The material of a mesh's draw ranges: its name, four texture entries (0 the diffuse texture,
// 1 the lightmap, 2 and 3 filled by the parts) and the shading parameters mesh drawing sends to
// shaders. Loading fills the name and textures from the FBX material; the mesh's material file
// then overrides the parameters. A Material owns its textures and so is move-only.

#include "render/Texture.h"
#include "render/VectorMath.h"

#include <string>
#include <vector>

struct FbxScene;
struct FbxMaterial;

class Material {
public:
    std::string name = "default";
    std::vector<Texture> textures;             // always four entries
    float diffuse = 1.0f;                      // "matDiffuse"
    Vec3 specular{0.0f, 0.0f, 0.0f};           // "matSpecular"
    float specularReserved = 0.0f;             // carried through the material file only
    float shininess = 0.0f;                    // "matShininess"
    float dgA = 0.2f;                          // diffuse gradient steps "dgA" ... "dgD"
    float dgB = 0.4f;
    float dgC = 0.6f;
    float dgD = 0.8f;
    float edgeWidth = 0.001f;                  // "edgeWidth"
    float edgeOverhang = 0.01f;                // "edgeOverhang"
    float creaseThreshold = 0.6f;              // "creaseThreshold"
    float renderSilhouettes = 0.0f;            // "renderSilhouettes"

    // The defaults, with four empty texture entries.
    Material();

    // Takes the name and, as the request list asks (codes 4 and 8), the diffuse and emissive
    // textures of an FBX material; logs the channels that have a texture.
    void loadFromFbx(const FbxScene& scene, const FbxMaterial& source, const std::string& meshName,
                     const std::vector<int>& requested);
};

// The name a texture is loaded under, from the file name an FBX texture stores: the file name
// without folders, and without its extension unless the name mentions "exr" anywhere.
std::string textureNameFromFile(const std::string& fileName);

// The material channel names, in the order loading visits them.
extern const char* const kMaterialChannels[17];
