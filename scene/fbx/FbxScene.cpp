/*
 * Reads an already built FbxScene. Nodes reach their mesh, light or camera through an attribute
 * kind and index. Meshes store polygons as a start-offset list into a flat vertex list. Layer
 * elements hold flat component arrays and optional indices. Animation is reached from a layer
 * through curve nodes to per-component curves of keys. Each accessor checks its own indices and
 * returns null, -1, 0 or defaults when they are out of range.
 */
#include "scene/fbx/FbxScene.h"

#include <algorithm>

// Returns null when the node carries a different attribute kind or its index is outside
// scene.meshes.
const FbxMesh* fbxNodeMesh(const FbxScene& scene, const FbxNode& node)
{
    if (node.attributeKind != kFbxAttrMesh || node.attribute < 0 ||
        node.attribute >= static_cast<int>(scene.meshes.size()))
        return nullptr;
    return &scene.meshes[static_cast<size_t>(node.attribute)];
}

const FbxLight* fbxNodeLight(const FbxScene& scene, const FbxNode& node)
{
    if (node.attributeKind != kFbxAttrLight || node.attribute < 0 ||
        node.attribute >= static_cast<int>(scene.lights.size()))
        return nullptr;
    return &scene.lights[static_cast<size_t>(node.attribute)];
}

const FbxCamera* fbxNodeCamera(const FbxScene& scene, const FbxNode& node)
{
    if (node.attributeKind != kFbxAttrCamera || node.attribute < 0 ||
        node.attribute >= static_cast<int>(scene.cameras.size()))
        return nullptr;
    return &scene.cameras[static_cast<size_t>(node.attribute)];
}

// Scans every child and keeps overwriting found, so the last child with the name wins, unlike
// fbxChild on records.
int fbxFindChild(const FbxScene& scene, int node, std::string_view name)
{
    if (node < 0 || node >= static_cast<int>(scene.nodes.size()))
        return -1;
    int found = -1;
    for (int child : scene.nodes[static_cast<size_t>(node)].children)
        if (scene.nodes[static_cast<size_t>(child)].name == name)
            found = child;
    return found;
}

const FbxProperty* fbxFindProperty(const std::vector<FbxProperty>& properties, std::string_view name)
{
    for (const FbxProperty& p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

// polygonStarts holds one more entry than there are polygons: {0,3,7} describes 2 polygons of 3
// and 4 corners.
int fbxPolygonCount(const FbxMesh& mesh)
{
    return mesh.polygonStarts.empty() ? 0 : static_cast<int>(mesh.polygonStarts.size()) - 1;
}

int fbxPolygonSize(const FbxMesh& mesh, int polygon)
{
    if (polygon < 0 || polygon >= fbxPolygonCount(mesh))
        return 0;
    size_t p = static_cast<size_t>(polygon);
    return mesh.polygonStarts[p + 1] - mesh.polygonStarts[p];
}

// An empty mesh has no polygon to fail the check and counts as a triangle mesh.
bool fbxIsTriangleMesh(const FbxMesh& mesh)
{
    int count = fbxPolygonCount(mesh);
    for (int i = 0; i < count; ++i)
        if (fbxPolygonSize(mesh, i) != 3)
            return false;
    return true;
}

// With starts {0,3,7}, polygon 1 corner 2 reads polygonVertices[3+2] = polygonVertices[5].
int fbxPolygonVertex(const FbxMesh& mesh, int polygon, int corner)
{
    if (corner < 0 || corner >= fbxPolygonSize(mesh, polygon))
        return -1;
    return mesh.polygonVertices[static_cast<size_t>(mesh.polygonStarts[static_cast<size_t>(polygon)] + corner)];
}

// The output starts as (0,0,0,1) and is left that way when the position is out of range. With 2
// components at position 3 it reads direct[6] and direct[7], leaving out[2] = 0 and out[3] = 1. At
// most 4 components are copied.
void fbxDirectAt(const FbxLayerElement& element, int position, double out[4])
{
    out[0] = out[1] = out[2] = 0.0;
    out[3] = 1.0;
    if (position < 0 || element.components <= 0)
        return;
    size_t n = static_cast<size_t>(element.components);
    size_t first = static_cast<size_t>(position) * n;
    if (first + n > element.direct.size())
        return;
    for (size_t c = 0; c < n && c < 4; ++c)
        out[c] = element.direct[first + c];
}

int fbxIndexAt(const FbxLayerElement& element, int position)
{
    if (position < 0 || static_cast<size_t>(position) >= element.index.size())
        return -1;
    return element.index[static_cast<size_t>(position)];
}

namespace {

// The channels every surface material has, and those only Phong materials add.
constexpr std::string_view kLambertChannels[] = {
    "EmissiveColor", "EmissiveFactor", "AmbientColor", "AmbientFactor", "DiffuseColor", "DiffuseFactor",
    "NormalMap", "Bump", "BumpFactor", "TransparentColor", "TransparencyFactor", "DisplacementColor",
    "DisplacementFactor", "VectorDisplacementColor", "VectorDisplacementFactor"};
constexpr std::string_view kPhongChannels[] = {
    "SpecularColor", "SpecularFactor", "ShininessExponent", "ReflectionColor", "ReflectionFactor"};

}  // namespace

// Any shading model other than exactly "lambert", including an empty one, counts as Phong. A
// channel also exists when a property or texture link carries its name.
bool fbxMaterialHasChannel(const FbxMaterial& material, std::string_view channel)
{
    bool phong = material.shadingModel != "lambert";
    if (std::find(std::begin(kLambertChannels), std::end(kLambertChannels), channel) != std::end(kLambertChannels))
        return true;
    if (phong && std::find(std::begin(kPhongChannels), std::end(kPhongChannels), channel) != std::end(kPhongChannels))
        return true;
    if (fbxFindProperty(material.properties, channel))
        return true;
    for (const FbxTextureLink& link : material.textures)
        if (link.channel == channel)
            return true;
    return false;
}

// Keeps link order and repeats, and skips links whose texture index is negative.
std::vector<int> fbxChannelTextures(const FbxMaterial& material, std::string_view channel)
{
    std::vector<int> out;
    for (const FbxTextureLink& link : material.textures)
        if (link.channel == channel && link.texture >= 0)
            out.push_back(link.texture);
    return out;
}

// The component must be 0 to 2. A matching curve node whose component curve is out of range does
// not end the search, so a later matching node can still answer.
const FbxAnimCurve* fbxNodeCurve(const FbxScene& scene, int layer, int node, std::string_view property,
                                 int component)
{
    if (layer < 0 || layer >= static_cast<int>(scene.animLayers.size()) || component < 0 || component > 2)
        return nullptr;
    for (int c : scene.animLayers[static_cast<size_t>(layer)].curveNodes) {
        const FbxAnimCurveNode& cn = scene.curveNodes[static_cast<size_t>(c)];
        if (cn.node != node || cn.property != property)
            continue;
        int curve = cn.curves[component];
        if (curve >= 0 && curve < static_cast<int>(scene.curves.size()))
            return &scene.curves[static_cast<size_t>(curve)];
    }
    return nullptr;
}

// Key times are held in ticks and divided by kFbxTicksPerSecond to give seconds.
double fbxKeyTimeSeconds(const FbxAnimCurve& curve, int key)
{
    if (key < 0 || static_cast<size_t>(key) >= curve.keys.size())
        return 0.0;
    return static_cast<double>(curve.keys[static_cast<size_t>(key)].time) / static_cast<double>(kFbxTicksPerSecond);
}

// The constant flag wins over linear, and linear wins over cubic. A key with none of them, or an
// index out of range, gives 0.
int fbxKeyInterpolation(const FbxAnimCurve& curve, int key)
{
    if (key < 0 || static_cast<size_t>(key) >= curve.keys.size())
        return 0;
    int32_t flags = curve.keys[static_cast<size_t>(key)].flags;
    if (flags & kFbxKeyConstant)
        return kFbxInterpConstant;
    if (flags & kFbxKeyLinear)
        return kFbxInterpLinear;
    if (flags & kFbxKeyCubic)
        return kFbxInterpCubic;
    return 0;
}

namespace {

double slopeBetween(const FbxAnimCurve& curve, size_t a, size_t b)
{
    // Times come from the file: subtract as doubles, since their int64 difference may overflow.
    double dt = (static_cast<double>(curve.keys[b].time) - static_cast<double>(curve.keys[a].time)) /
                static_cast<double>(kFbxTicksPerSecond);
    // Also catches NaN, so keys that are unordered or share a time give a flat slope instead of
    // dividing by zero.
    if (!(dt > 0.0))
        return 0.0;
    return (static_cast<double>(curve.keys[b].value) - static_cast<double>(curve.keys[a].value)) / dt;
}

// Automatic tangents are cardinal-spline tangents: the slope between the two neighbours. End keys
// are flat; clamped keys are flat when they repeat a neighbour's value, progressively clamped keys
// when they are a local extremum.
double autoDerivative(const FbxAnimCurve& curve, size_t k)
{
    // End keys have only one neighbour and are flat.
    if (k == 0 || k + 1 >= curve.keys.size())
        return 0.0;
    const FbxAnimKey& key = curve.keys[k];
    float prev = curve.keys[k - 1].value, next = curve.keys[k + 1].value;
    if ((key.flags & kFbxTangentClamp) && (key.value == prev || key.value == next))
        return 0.0;
    // Every bit of the progressive mask must be set. A product ≤ 0 means the key is not strictly
    // between its neighbours: prev 1, key 3, next 2 gives 2*(−1) = −2, so the tangent is flat.
    if ((key.flags & kFbxTangentClampProgressive) == kFbxTangentClampProgressive &&
        (static_cast<double>(key.value) - prev) * (static_cast<double>(next) - key.value) <= 0.0)
        return 0.0;
    // For example, a neighbour at 0 s with value 0 and one at 2 s with value 4 give a slope of 2.
    return slopeBetween(curve, k - 1, k + 1);
}

// Kochanek-Bartels outgoing tangent, expressed per second of the outgoing segment.
double tcbDerivative(const FbxAnimCurve& curve, size_t k)
{
    if (k == 0 || k + 1 >= curve.keys.size())
        return 0.0;
    const FbxAnimKey& key = curve.keys[k];
    double t = key.tension, c = key.continuity, b = key.bias;
    double in = slopeBetween(curve, k - 1, k), out = slopeBetween(curve, k, k + 1);
    // With tension, continuity and bias all 0 this is the mean of the two slopes: an in slope of 2
    // and an out slope of 4 give 3.
    return (1.0 - t) * (1.0 - c) * (1.0 + b) / 2.0 * in + (1.0 - t) * (1.0 + c) * (1.0 - b) / 2.0 * out;
}

}  // namespace

// Constant keys are flat. Linear keys take the slope to the next key, and the last key is flat.
// Otherwise the tangent mode decides.
double fbxKeyRightDerivative(const FbxAnimCurve& curve, int key)
{
    if (key < 0 || static_cast<size_t>(key) >= curve.keys.size())
        return 0.0;
    size_t k = static_cast<size_t>(key);
    int32_t flags = curve.keys[k].flags;
    switch (fbxKeyInterpolation(curve, key)) {
    case kFbxInterpConstant:
        return 0.0;
    case kFbxInterpLinear:
        return k + 1 < curve.keys.size() ? slopeBetween(curve, k, k + 1) : 0.0;
    default:
        break;
    }
    // The user and break flags are checked first, so they override TCB or auto flags set on the
    // same key.
    if (flags & (kFbxTangentUser | kFbxTangentBreak))
        return curve.keys[k].rightSlope;
    if (flags & kFbxTangentTcb)
        return tcbDerivative(curve, k);
    if (flags & kFbxTangentAuto)
        return autoDerivative(curve, k);
    // A cubic key with no tangent-mode flag uses its stored slope, as do keys whose interpolation
    // is unset.
    return curve.keys[k].rightSlope;
}
