/*
 * Fills a Material from an FBX material by walking kMaterialChannels and taking the first texture
 * of each channel. Only the diffuse and emissive textures load, into slots 0 and 1, and only when
 * the request list asks for them. textureNameFromFile turns the stored file paths into the names
 * textures load under.
 */
#include "scene/Material.h"

#include "core/Log.h"
#include "scene/Mesh.h"
#include "scene/fbx/FbxScene.h"

#include <algorithm>

const char* const kMaterialChannels[17] = {
    "DiffuseColor",      "DiffuseFactor",    "EmissiveColor",    "EmissiveFactor",
    "AmbientColor",      "AmbientFactor",    "SpecularColor",    "SpecularFactor",
    "ShininessExponent", "NormalMap",        "Bump",             "TransparentColor",
    "TransparencyFactor", "ReflectionColor", "ReflectionFactor", "DisplacementColor",
    "VectorDisplacementColor"};

Material::Material()
{
    textures.resize(4);
}

std::string textureNameFromFile(const std::string& fileName)
{
    // A backslash is searched only when no forward slash exists; "maps/wall.png" gives "wall",
    // "maps\sky.exr" gives "sky.exr".
    size_t separator = fileName.rfind('/');
    if (separator == std::string::npos)
        separator = fileName.rfind('\\');
    const size_t start = separator == std::string::npos ? 0 : separator + 1;
    // The search covers the whole path, so "exr/wall.png" keeps its extension too.
    if (fileName.find("exr") != std::string::npos)
        return fileName.substr(start);
    const size_t dot = fileName.rfind('.');
    // A dot before start belongs to a folder: "v1.2/wall" gives "wall".
    if (dot == std::string::npos || dot < start)
        return fileName.substr(start);
    return fileName.substr(start, dot - start);
}

void Material::loadFromFbx(const FbxScene& scene, const FbxMaterial& source, const std::string& meshName,
                           const std::vector<int>& requested)
{
    auto wants = [&](int code) { return std::find(requested.begin(), requested.end(), code) != requested.end(); };
    name = source.name;
    infoLog << "Loaded textures: ";
    for (const char* channel : kMaterialChannels) {
        if (!fbxMaterialHasChannel(source, channel))
            continue;
        const std::vector<int> sources = fbxChannelTextures(source, channel);
        // More than two textures is only logged; the first is still used.
        if (sources.size() > 2)
            errorLog << meshName << "has invalid texture count" << std::endl;
        if (sources.empty())
            continue;
        const int first = sources.front();
        if (first < 0 || first >= static_cast<int>(scene.textures.size()))
            continue;
        infoLog << channel;
        const std::string fileName = scene.textures[static_cast<size_t>(first)].fileName;
        const std::string channelName = channel;
        // Channels other than these two are logged but load nothing.
        if (channelName == "DiffuseColor" && wants(RequestDiffuseTexture))
            textures[0].load(textureNameFromFile(fileName), 0, false, false);
        else if (channelName == "EmissiveColor" && wants(RequestLightmap))
            textures[1].load(textureNameFromFile(fileName), 1, false, false);
    }
    infoLog << std::endl;
}
