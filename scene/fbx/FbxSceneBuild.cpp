/*
 * Builds an FbxScene from code, one object per call. Each helper appends to one of the scene's
 * arrays, returns the new element's index and records the link at the same time: the parent's
 * children, the node's attribute or material list, the material's texture links, or the layer's
 * curve nodes. The order of calls matters. A node must exist before its mesh, light, camera or
 * material, a material before its textures, and an animation stack's layer before its curves. Node
 * transforms should be set before fbxAddCurve, because that call copies them as curve defaults.
 */
#include "scene/fbx/FbxSceneBuild.h"

#include <cmath>

int fbxAddNode(FbxScene& scene, std::string_view name, int parent)
{
    // The index is taken before emplace_back, so it is the new node's position. The root is node
    // 0, so the first added node gets 1. The parent must be an existing index, because it is used
    // unchecked.
    int index = static_cast<int>(scene.nodes.size());
    FbxNode& node = scene.nodes.emplace_back();
    node.name = name;
    node.parent = parent;
    scene.nodes[static_cast<size_t>(parent)].children.push_back(index);
    return index;
}

int fbxAddMesh(FbxScene& scene, int node)
{
    int index = static_cast<int>(scene.meshes.size());
    FbxNode& n = scene.nodes[static_cast<size_t>(node)];
    // The mesh takes the node's name. An attribute set earlier on the node is replaced, and the
    // older mesh, light or camera stays in its array with no node pointing at it.
    scene.meshes.emplace_back().name = n.name;
    n.attributeKind = kFbxAttrMesh;
    n.attribute = index;
    return index;
}

void fbxAddPolygon(FbxMesh& mesh, const std::vector<int32_t>& corners)
{
    // The leading 0 is added on the first polygon, so polygonStarts always has one more entry than
    // there are polygons. For example, {0,1,2} then {2,1,3,4} give 7 polygon vertices and starts
    // [0,3,7]. An empty list adds an empty polygon.
    if (mesh.polygonStarts.empty())
        mesh.polygonStarts.push_back(0);
    mesh.polygonVertices.insert(mesh.polygonVertices.end(), corners.begin(), corners.end());
    mesh.polygonStarts.push_back(static_cast<int32_t>(mesh.polygonVertices.size()));
}

void fbxAddPolygon(FbxMesh& mesh, std::initializer_list<int32_t> corners)
{
    fbxAddPolygon(mesh, std::vector<int32_t>(corners));
}

FbxLayerElement& fbxAddUvSet(FbxMesh& mesh, std::string_view name, int mapping, int reference)
{
    // The returned reference lives in uvSets, so adding another UV set to the same mesh can leave
    // it dangling.
    FbxLayerElement& e = mesh.uvSets.emplace_back();
    e.name = name;
    e.mappingMode = mapping;
    e.referenceMode = reference;
    e.components = 2;
    return e;
}

FbxLayerElement& fbxAddNormalSet(FbxMesh& mesh, int mapping, int reference)
{
    FbxLayerElement& e = mesh.normalSets.emplace_back();
    e.mappingMode = mapping;
    e.referenceMode = reference;
    e.components = 3;
    return e;
}

FbxLayerElement& fbxAddMaterialSet(FbxMesh& mesh, int mapping)
{
    FbxLayerElement& e = mesh.materialSets.emplace_back();
    e.mappingMode = mapping;
    e.referenceMode = kFbxRefIndexToDirect;
    // Material sets have no direct array. Their index entries are read as material numbers, so the
    // reference mode is always IndexToDirect.
    e.components = 0;
    if (mapping == kFbxMapAllSame)
        e.index = {0};
    return e;
}

int fbxAddMaterial(FbxScene& scene, int node, std::string_view name, std::string_view shadingModel)
{
    int index = static_cast<int>(scene.materials.size());
    FbxMaterial& m = scene.materials.emplace_back();
    m.name = name;
    m.shadingModel = shadingModel;
    // The material is appended to the node's list, so the order of these calls is the node's
    // material order.
    scene.nodes[static_cast<size_t>(node)].materials.push_back(index);
    return index;
}

int fbxAddFileTexture(FbxScene& scene, int material, std::string_view channel, std::string_view fileName)
{
    int index = static_cast<int>(scene.textures.size());
    FbxTexture& t = scene.textures.emplace_back();
    std::string_view base = fileName;
    // The name is what follows the last '/' or '\': "textures/wall.jpg" gives "wall.jpg", and a
    // path without separators is used whole.
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string_view::npos)
        base = base.substr(slash + 1);
    t.name = base;
    t.fileName = fileName;
    t.relativeFileName = fileName;
    // The channel string is stored on the link, not on the texture, so one texture index can be
    // linked to several channels by repeated links.
    scene.materials[static_cast<size_t>(material)].textures.push_back({std::string(channel), index});
    return index;
}

int fbxAddLight(FbxScene& scene, int node, int lightType, FbxDouble3 color, double intensity)
{
    int index = static_cast<int>(scene.lights.size());
    FbxNode& n = scene.nodes[static_cast<size_t>(node)];
    FbxLight& l = scene.lights.emplace_back();
    l.name = n.name;
    l.lightType = lightType;
    l.color = color;
    l.intensity = intensity;
    n.attributeKind = kFbxAttrLight;
    n.attribute = index;
    return index;
}

int fbxAddCamera(FbxScene& scene, int node, double fieldOfView, double nearPlane, double farPlane)
{
    int index = static_cast<int>(scene.cameras.size());
    FbxNode& n = scene.nodes[static_cast<size_t>(node)];
    FbxCamera& c = scene.cameras.emplace_back();
    c.name = n.name;
    // The three properties are stored with the type, label and flags the reader expects; the field
    // of view is marked animatable with "A".
    c.properties.push_back({"FieldOfView", "FieldOfView", "", "A", {fieldOfView}, ""});
    c.properties.push_back({"NearPlane", "double", "Number", "", {nearPlane}, ""});
    c.properties.push_back({"FarPlane", "double", "Number", "", {farPlane}, ""});
    n.attributeKind = kFbxAttrCamera;
    n.attribute = index;
    return index;
}

int fbxAddAnimStack(FbxScene& scene, std::string_view name)
{
    // The returned value is the layer's index, not the stack's. It is computed before the layer is
    // appended and is pushed into the new stack's layer list.
    int layer = static_cast<int>(scene.animLayers.size());
    FbxAnimStack& s = scene.animStacks.emplace_back();
    s.name = name;
    s.layers.push_back(layer);
    scene.animLayers.emplace_back().name = "BaseLayer";
    return layer;
}

int fbxAddCurve(FbxScene& scene, int layer, int node, std::string_view property, int component)
{
    FbxAnimLayer& l = scene.animLayers[static_cast<size_t>(layer)];
    int curveNode = -1;
    // An existing curve node for the same node and property on this layer is reused, so repeated
    // requests share one node. The last match in the list wins.
    for (int c : l.curveNodes)
        if (scene.curveNodes[static_cast<size_t>(c)].node == node && scene.curveNodes[static_cast<size_t>(c)].property == property)
            curveNode = c;
    if (curveNode < 0) {
        curveNode = static_cast<int>(scene.curveNodes.size());
        FbxAnimCurveNode& cn = scene.curveNodes.emplace_back();
        cn.node = node;
        cn.property = property;
        cn.layer = layer;
        // Only the three transform properties get the short names T, R and S; any other property
        // name is used as given.
        cn.name = property == "Lcl Translation" ? "T" : property == "Lcl Rotation" ? "R" : property == "Lcl Scaling" ? "S" : std::string(property);
        const FbxNode& n = scene.nodes[static_cast<size_t>(node)];
        // Defaults are copied from the node's current transform at this moment. Any property other
        // than rotation or scaling takes the translation.
        const FbxDouble3& d = property == "Lcl Rotation" ? n.rotation : property == "Lcl Scaling" ? n.scaling : n.translation;
        cn.defaults[0] = d.x;
        cn.defaults[1] = d.y;
        cn.defaults[2] = d.z;
        l.curveNodes.push_back(curveNode);
    }
    FbxAnimCurveNode& cn = scene.curveNodes[static_cast<size_t>(curveNode)];
    // A component that already has a curve returns it unchanged, so asking twice for X of "Lcl
    // Translation" gives the same index. The component must be 0, 1 or 2.
    if (cn.curves[component] < 0) {
        cn.curves[component] = static_cast<int>(scene.curves.size());
        scene.curves.emplace_back().defaultValue = cn.defaults[component];
    }
    return cn.curves[component];
}

void fbxAddKey(FbxScene& scene, int curve, double seconds, float value, int interpolation, float rightDerivative,
               float nextLeftDerivative)
{
    FbxAnimKey& k = scene.curves[static_cast<size_t>(curve)].keys.emplace_back();
    // Seconds are rounded to whole ticks: 0.5 s becomes 23093079000. Keys are appended without
    // sorting, so the caller keeps time order.
    k.time = static_cast<int64_t>(std::llround(seconds * static_cast<double>(kFbxTicksPerSecond)));
    k.value = value;
    // Any interpolation code other than constant or linear gives a cubic key with user and break
    // tangents, so both stored slopes are what the reader of the key uses.
    k.flags = interpolation == kFbxInterpConstant ? kFbxKeyConstant
              : interpolation == kFbxInterpLinear ? kFbxKeyLinear
                                                   : kFbxKeyCubic | kFbxTangentUser | kFbxTangentBreak;
    k.rightSlope = rightDerivative;
    k.nextLeftSlope = nextLeftDerivative;
}
