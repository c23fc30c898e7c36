// The scene structs as a binary FBX 7.4 record tree, laid out as other tools expect it:
// header extension with the document info, global settings, documents, definitions, objects
// and connections.
#include "scene/fbx/FbxFile.h"
#include "core/DataFile.h"
#include "scene/fbx/FbxManager.h"
#include "scene/fbx/FbxSceneBuild.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// First object id; ids only need to be unique and non-zero (0 is the root).
constexpr int64_t kFirstId = 1000000;

// The file id the header carries; the matching creation time is part of the format's convention.
constexpr unsigned char kFileId[16] = {0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2,
                                       0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};

// Builds the binary name field as the name, a zero byte, a 0x01 byte and the class, so "Cube" with
// "Geometry" becomes the eight bytes of "Cube" and the separator followed by "Geometry"; the
// std::string keeps the embedded zero because push_back appends it as a character.
std::string objectName(std::string_view name, std::string_view cls)
{
    std::string s(name);
    s.push_back('\0');
    s.push_back('\x01');
    s += cls;
    return s;
}

// Control-point mapping is written under the format's spelling "ByVertice"; any mode not listed,
// including unknown values, falls back to "NoMappingInformation".
const char* mappingName(int mode)
{
    switch (mode) {
    case kFbxMapByControlPoint: return "ByVertice";
    case kFbxMapByPolygonVertex: return "ByPolygonVertex";
    case kFbxMapByPolygon: return "ByPolygon";
    case kFbxMapByEdge: return "ByEdge";
    case kFbxMapAllSame: return "AllSame";
    default: return "NoMappingInformation";
    }
}

const char* referenceName(int mode)
{
    // Only the two indexed modes are named; every other value, valid or not, is written as
    // "Direct".
    switch (mode) {
    case kFbxRefIndex: return "Index";
    case kFbxRefIndexToDirect: return "IndexToDirect";
    default: return "Direct";
    }
}

// Integer-valued property types; KTime and ULongLong are 64-bit.
bool isIntegerType(std::string_view type)
{
    // Only these exact spellings count; "KTime" and "ULongLong" are handled separately in addP.
    return type == "int" || type == "Integer" || type == "enum" || type == "bool" || type == "Bool";
}

// Numbers held as doubles go back to integer fields clamped (NaN as 0): a value read from a
// foreign file may not fit.
int64_t toIntegerField(double n, double low, double high)
{
    // The comparison is false only for NaN, which is sent to 0 before clamping, because std::clamp
    // on NaN would leave NaN and the cast would be undefined.
    if (!(n == n))
        return 0;
    // Clamping first keeps the cast in range, e.g. 3e9 with the 32-bit bounds becomes 2147483647
    // and -5e9 becomes -2147483648.
    return static_cast<int64_t>(std::clamp(n, low, high));
}

void addP(FbxRecord& props, std::string_view name, std::string_view type, std::string_view label,
          std::string_view flags, const std::vector<double>& numbers, std::string_view text = {})
{
    // Every P record starts with the same four strings: name, type, label and flags.
    std::vector<FbxValue> values{fbxString(name), fbxString(type), fbxString(label), fbxString(flags)};
    // For string-typed properties the text goes in as the fifth value, ahead of any numbers, so
    // text is dropped for any other type.
    if (type == "KString" || type == "DateTime" || type == "object" || type == "Url" || type == "XRefUrl")
        values.push_back(fbxString(text));
    // Each number is written in the width its type implies: the integer spellings as int32, KTime
    // and ULongLong as int64, everything else (for example the three components of "Lcl
    // Translation") as double.
    for (double n : numbers) {
        if (isIntegerType(type))
            values.push_back(fbxInt32(static_cast<int32_t>(toIntegerField(n, -2147483648.0, 2147483647.0))));
        else if (type == "KTime" || type == "ULongLong")
            values.push_back(fbxInt64(toIntegerField(n, -9.2e18, 9.2e18)));
        else
            values.push_back(fbxDouble(n));
    }
    // The record is appended, so properties come out in call order and a repeated name produces a
    // second P record.
    fbxAddChild(props, "P", std::move(values));
}

void addProperties(FbxRecord& props, const std::vector<FbxProperty>& list)
{
    // Custom properties are written after whatever fixed properties the caller added first, in
    // list order.
    for (const FbxProperty& p : list)
        addP(props, p.name, p.type, p.label, p.flags, p.numbers, p.text);
}

std::vector<int64_t> toInts(const std::vector<int32_t>& v)
{
    // Widens the 32-bit index list to the int64 elements the array builders here take.
    return std::vector<int64_t>(v.begin(), v.end());
}

void addLayerElement(FbxRecord& geometry, const char* kind, int typedIndex, const FbxLayerElement& e,
                     const char* directName, const char* indexName, int version)
{
    // The record's value is the per-kind typed index, which the Layer records refer back to
    // through TypedIndex.
    FbxRecord& r = fbxAddChild(geometry, kind, {fbxInt32(typedIndex)});
    fbxAddChild(r, "Version", {fbxInt32(version)});
    fbxAddChild(r, "Name", {fbxString(e.name)});
    fbxAddChild(r, "MappingInformationType", {fbxString(mappingName(e.mappingMode))});
    fbxAddChild(r, "ReferenceInformationType", {fbxString(referenceName(e.referenceMode))});
    // Materials pass no direct name, so they get no direct array.
    if (directName)
        fbxAddChild(r, directName, {fbxDoubleArray(e.direct)});
    // The index array is written when the element is indexed, or when there is no direct array at
    // all; e.g. Direct normals get only Normals, IndexToDirect normals get Normals and
    // NormalsIndex, materials always get Materials.
    if (indexName && (e.referenceMode != kFbxRefDirect || !directName))
        fbxAddChild(r, indexName, {fbxInt32Array(toInts(e.index))});
}

FbxRecord geometryRecord(const FbxMesh& mesh, int64_t id)
{
    FbxRecord g;
    g.name = "Geometry";
    g.values = {fbxInt64(id), fbxString(objectName(mesh.name, "Geometry")), fbxString("Mesh")};
    // An empty Properties70 is still written for the geometry.
    fbxAddChild(g, "Properties70");
    fbxAddChild(g, "GeometryVersion", {fbxInt32(124)});
    std::vector<double> points;
    // Control points are flattened to x, y, z triples, so n points give 3n doubles.
    points.reserve(mesh.controlPoints.size() * 3);
    for (const FbxDouble3& p : mesh.controlPoints) {
        points.push_back(p.x);
        points.push_back(p.y);
        points.push_back(p.z);
    }
    fbxAddChild(g, "Vertices", {fbxDoubleArray(std::move(points))});
    // The last corner of each polygon is stored as its bitwise complement.
    std::vector<int64_t> indices(mesh.polygonVertices.begin(), mesh.polygonVertices.end());
    // Each start after the first marks the end of the previous polygon, so the corner just before
    // it is complemented; with starts {0,3,7} corners 2 and 6 become -v-1, and the final polygon
    // is closed only when the list ends with the corner count.
    for (size_t i = 1; i < mesh.polygonStarts.size(); ++i) {
        size_t last = static_cast<size_t>(mesh.polygonStarts[i]) - 1;
        // Equal consecutive starts (an empty polygon) are skipped so the same corner is never
        // complemented twice, and the size check keeps out-of-range starts from writing.
        if (mesh.polygonStarts[i] > mesh.polygonStarts[i - 1] && last < indices.size())
            indices[last] = ~indices[last];
    }
    fbxAddChild(g, "PolygonVertexIndex", {fbxInt32Array(std::move(indices))});
    for (size_t i = 0; i < mesh.normalSets.size(); ++i)
        addLayerElement(g, "LayerElementNormal", static_cast<int>(i), mesh.normalSets[i], "Normals", "NormalsIndex", 102);
    for (size_t i = 0; i < mesh.uvSets.size(); ++i)
        addLayerElement(g, "LayerElementUV", static_cast<int>(i), mesh.uvSets[i], "UV", "UVIndex", 101);
    for (size_t i = 0; i < mesh.materialSets.size(); ++i)
        addLayerElement(g, "LayerElementMaterial", static_cast<int>(i), mesh.materialSets[i], nullptr, "Materials", 101);
    // One Layer record is written per index up to the largest set count, so each set of every kind
    // is referenced by exactly one layer.
    size_t layers = std::max({mesh.normalSets.size(), mesh.uvSets.size(), mesh.materialSets.size()});
    for (size_t i = 0; i < layers; ++i) {
        FbxRecord& layer = fbxAddChild(g, "Layer", {fbxInt32(static_cast<int32_t>(i))});
        fbxAddChild(layer, "Version", {fbxInt32(100)});
        auto element = [&](const char* type, size_t count) {
            // A layer only lists kinds that have a set at its index; with one normal set and two
            // UV sets, layer 0 lists normal and UV, layer 1 only UV.
            if (i >= count)
                return;
            FbxRecord& e = fbxAddChild(layer, "LayerElement");
            fbxAddChild(e, "Type", {fbxString(type)});
            fbxAddChild(e, "TypedIndex", {fbxInt32(static_cast<int32_t>(i))});
        };
        // Within a layer the kinds are listed in the order normal, material, UV.
        element("LayerElementNormal", mesh.normalSets.size());
        element("LayerElementMaterial", mesh.materialSets.size());
        element("LayerElementUV", mesh.uvSets.size());
    }
    return g;
}

void addCurve(FbxRecord& objects, const FbxAnimCurve& curve, int64_t id)
{
    // Curves carry an empty name, so the name field is only the separator and class.
    FbxRecord& c = fbxAddChild(objects, "AnimationCurve", {fbxInt64(id), fbxString(objectName("", "AnimCurve")), fbxString("")});
    fbxAddChild(c, "Default", {fbxDouble(curve.defaultValue)});
    fbxAddChild(c, "KeyVer", {fbxInt32(4008)});
    std::vector<int64_t> times, flags, refCounts;
    std::vector<double> values, data;
    // The five key arrays are built in step so entry k of each describes key k.
    for (const FbxAnimKey& k : curve.keys) {
        times.push_back(k.time);
        values.push_back(static_cast<double>(k.value));
        flags.push_back(k.flags);
        // A reference count of 1 per key means every key has its own four-float attribute block
        // instead of sharing one.
        refCounts.push_back(1);
        // TCB keys store tension, continuity and bias in the attribute block; other keys store
        // their right slope and the next key's left slope, then the packed weights.
        if (k.flags & kFbxTangentTcb) {
            // Each key adds exactly four floats, so the data array is four times the key count.
            data.insert(data.end(), {static_cast<double>(k.tension), static_cast<double>(k.continuity), static_cast<double>(k.bias), 0.0});
        } else {
            // Default weights (1/3 each side, two 16-bit fractions of 9999 in one float's bits).
            int32_t weights = 0x0D050D05;
            float packed = 0.0f;
            // memcpy reinterprets the integer's bits as a float without aliasing problems; the
            // float is then widened to double for the array builder.
            std::memcpy(&packed, &weights, sizeof(packed));
            data.insert(data.end(), {static_cast<double>(k.rightSlope), static_cast<double>(k.nextLeftSlope),
                                     static_cast<double>(packed), 0.0});
        }
    }
    fbxAddChild(c, "KeyTime", {fbxInt64Array(std::move(times))});
    // Key values are gathered as doubles but written as a float array.
    fbxAddChild(c, "KeyValueFloat", {fbxFloatArray(std::move(values))});
    fbxAddChild(c, "KeyAttrFlags", {fbxInt32Array(std::move(flags))});
    fbxAddChild(c, "KeyAttrDataFloat", {fbxFloatArray(std::move(data))});
    fbxAddChild(c, "KeyAttrRefCount", {fbxInt32Array(std::move(refCounts))});
}

FbxRecord headerExtension(const FbxScene& scene)
{
    FbxRecord h;
    h.name = "FBXHeaderExtension";
    // The header and file versions written here are fixed, not taken from the scene.
    fbxAddChild(h, "FBXHeaderVersion", {fbxInt32(1003)});
    fbxAddChild(h, "FBXVersion", {fbxInt32(7400)});
    fbxAddChild(h, "EncryptionType", {fbxInt32(0)});
    FbxRecord& stamp = fbxAddChild(h, "CreationTimeStamp");
    // These timestamp fields are constants and match the CreationTime string written in
    // addFileHeader.
    const std::pair<const char*, int> fields[] = {{"Version", 1000}, {"Year", 1970}, {"Month", 1}, {"Day", 1},
                                                  {"Hour", 10}, {"Minute", 0}, {"Second", 0}, {"Millisecond", 0}};
    for (const auto& [name, value] : fields)
        fbxAddChild(stamp, name, {fbxInt32(value)});
    fbxAddChild(h, "Creator", {fbxString(FbxManager::fullVersionText())});
    FbxRecord& info = fbxAddChild(h, "SceneInfo", {fbxString(objectName("GlobalInfo", "SceneInfo")), fbxString("UserData")});
    fbxAddChild(info, "Type", {fbxString("UserData")});
    fbxAddChild(info, "Version", {fbxInt32(100)});
    FbxRecord& meta = fbxAddChild(info, "MetaData");
    fbxAddChild(meta, "Version", {fbxInt32(100)});
    // The other metadata fields are always written empty; only the comment comes from the scene.
    for (const char* field : {"Title", "Subject", "Author", "Keywords", "Revision"})
        fbxAddChild(meta, field, {fbxString("")});
    fbxAddChild(meta, "Comment", {fbxString(scene.comment)});
    FbxRecord& props = fbxAddChild(info, "Properties70");
    // Both URL properties are KString, so addP writes the empty text as their fifth value.
    addP(props, "DocumentUrl", "KString", "Url", "", {}, "");
    addP(props, "SrcDocumentUrl", "KString", "Url", "", {}, "");
    return h;
}

FbxRecord globalSettings()
{
    FbxRecord g;
    g.name = "GlobalSettings";
    // Every value below is a constant; nothing in the scene changes the global settings.
    fbxAddChild(g, "Version", {fbxInt32(1000)});
    FbxRecord& props = fbxAddChild(g, "Properties70");
    addP(props, "UpAxis", "int", "Integer", "", {1});
    addP(props, "UpAxisSign", "int", "Integer", "", {1});
    addP(props, "FrontAxis", "int", "Integer", "", {2});
    addP(props, "FrontAxisSign", "int", "Integer", "", {1});
    addP(props, "CoordAxis", "int", "Integer", "", {0});
    addP(props, "CoordAxisSign", "int", "Integer", "", {1});
    addP(props, "OriginalUpAxis", "int", "Integer", "", {1});
    addP(props, "OriginalUpAxisSign", "int", "Integer", "", {1});
    addP(props, "UnitScaleFactor", "double", "Number", "", {1.0});
    addP(props, "OriginalUnitScaleFactor", "double", "Number", "", {1.0});
    // TimeMode is an enum type, so addP writes 11 as an int32.
    addP(props, "TimeMode", "enum", "", "", {11});
    addP(props, "CustomFrameRate", "double", "Number", "", {-1.0});
    return g;
}

// The records before the document: header extension, file id, creation time, creator and the
// global settings.
void addFileHeader(FbxRecord& root, const FbxScene& scene)
{
    // The header extension must come first, since the rest of the root's children are appended
    // after it.
    root.children.push_back(headerExtension(scene));
    FbxValue fileId;
    // The id goes out as raw bytes ('R'); assigning with an explicit length keeps any zero bytes
    // among the 16.
    fileId.type = 'R';
    fileId.text.assign(reinterpret_cast<const char*>(kFileId), sizeof(kFileId));
    fbxAddChild(root, "FileId", {fileId});
    fbxAddChild(root, "CreationTime", {fbxString("1970-01-01 10:00:00:000")});
    // The same creator text is written here and inside the header extension.
    fbxAddChild(root, "Creator", {fbxString(FbxManager::fullVersionText())});
    root.children.push_back(globalSettings());
}

// The object ids of every kind of scene object, numbered in this order; the root node's is 0.
struct ObjectIds {
    // Each vector runs parallel to the scene list of the same name, so index i of a scene list
    // maps to the id at index i.
    std::vector<int64_t> nodes, meshes, materials, textures, lights, cameras, stacks, layers, curveNodes, curves;
    int64_t document;
};

ObjectIds assignIds(const FbxScene& scene)
{
    int64_t next = kFirstId;
    // Each call hands out the next consecutive block of ids, so the kinds get contiguous ranges in
    // the order of the calls below.
    auto ids = [&next](size_t count) {
        std::vector<int64_t> v(count);
        for (int64_t& id : v)
            id = next++;
        return v;
    };
    ObjectIds o;
    o.nodes = ids(scene.nodes.size());
    if (!o.nodes.empty())
        o.nodes.front() = 0;
    o.meshes = ids(scene.meshes.size());
    o.materials = ids(scene.materials.size());
    o.textures = ids(scene.textures.size());
    o.lights = ids(scene.lights.size());
    o.cameras = ids(scene.cameras.size());
    o.stacks = ids(scene.animStacks.size());
    o.layers = ids(scene.animLayers.size());
    o.curveNodes = ids(scene.curveNodes.size());
    o.curves = ids(scene.curves.size());
    // The document is numbered last, after every object kind, so its id never clashes with an
    // object's.
    o.document = next++;
    return o;
}

// The one document, whose root node is node 0 and whose active stack is the first.
FbxRecord documentsRecord(const FbxScene& scene, int64_t documentId)
{
    FbxRecord documents;
    documents.name = "Documents";
    fbxAddChild(documents, "Count", {fbxInt32(1)});
    FbxRecord& document = fbxAddChild(documents, "Document", {fbxInt64(documentId), fbxString("Scene"), fbxString("Scene")});
    FbxRecord& docProps = fbxAddChild(document, "Properties70");
    addP(docProps, "SourceObject", "object", "", "", {}, "");
    // With no stacks the active stack name is empty.
    addP(docProps, "ActiveAnimStackName", "KString", "", "", {}, scene.animStacks.empty() ? "" : scene.animStacks[0].name);
    // The root node is always id 0, matching the id assignIds gives node 0.
    fbxAddChild(document, "RootNode", {fbxInt64(0)});
    return documents;
}

// The count of objects of each type.
FbxRecord definitionsRecord(const FbxScene& scene)
{
    FbxRecord definitions;
    definitions.name = "Definitions";
    fbxAddChild(definitions, "Version", {fbxInt32(100)});
    // Lights and cameras share the NodeAttribute type, so their counts are summed.
    size_t attributes = scene.lights.size() + scene.cameras.size();
    const std::pair<const char*, size_t> types[] = {
        {"GlobalSettings", 1}, {"Model", scene.nodes.empty() ? 0 : scene.nodes.size() - 1}, {"Geometry", scene.meshes.size()},
        {"Material", scene.materials.size()}, {"Texture", scene.textures.size()}, {"NodeAttribute", attributes},
        {"AnimationStack", scene.animStacks.size()}, {"AnimationLayer", scene.animLayers.size()},
        {"AnimationCurveNode", scene.curveNodes.size()}, {"AnimationCurve", scene.curves.size()}};
    size_t total = 0;
    // The total includes every type, zeros adding nothing, and GlobalSettings always contributes
    // 1.
    for (const auto& [name, count] : types)
        total += count;
    fbxAddChild(definitions, "Count", {fbxInt32(static_cast<int32_t>(total))});
    for (const auto& [name, count] : types) {
        // Types with no objects get no ObjectType record but were already counted in the total.
        if (count == 0)
            continue;
        FbxRecord& t = fbxAddChild(definitions, "ObjectType", {fbxString(name)});
        fbxAddChild(t, "Count", {fbxInt32(static_cast<int32_t>(count))});
    }
    return definitions;
}

// An object-to-object connection: child belongs to parent.
void connect(FbxRecord& connections, int64_t child, int64_t parent)
{
    // Connections are written child first, then parent.
    fbxAddChild(connections, "C", {fbxString("OO"), fbxInt64(child), fbxInt64(parent)});
}

// An object-to-property connection: child drives the parent's property.
void connectToProperty(FbxRecord& connections, int64_t child, int64_t parent, std::string_view property)
{
    fbxAddChild(connections, "C", {fbxString("OP"), fbxInt64(child), fbxInt64(parent), fbxString(property)});
}

// A model per node but the root, connected to its parent, its attribute and its materials.
void addModels(FbxRecord& objects, FbxRecord& connections, const FbxScene& scene, const ObjectIds& ids)
{
    // Starting at 1 skips the root node, which is represented by id 0 and has no Model record.
    for (size_t i = 1; i < scene.nodes.size(); ++i) {
        const FbxNode& n = scene.nodes[i];
        // Any attribute kind other than mesh, light or camera gives a "Null" model.
        const char* cls = n.attributeKind == kFbxAttrMesh     ? "Mesh"
                          : n.attributeKind == kFbxAttrLight  ? "Light"
                          : n.attributeKind == kFbxAttrCamera ? "Camera"
                                                              : "Null";
        FbxRecord& m = fbxAddChild(objects, "Model", {fbxInt64(ids.nodes[i]), fbxString(objectName(n.name, "Model")), fbxString(cls)});
        fbxAddChild(m, "Version", {fbxInt32(232)});
        FbxRecord& props = fbxAddChild(m, "Properties70");
        // The local transform is written before the custom properties, each as three doubles
        // flagged "A".
        addP(props, "Lcl Translation", "Lcl Translation", "", "A", {n.translation.x, n.translation.y, n.translation.z});
        addP(props, "Lcl Rotation", "Lcl Rotation", "", "A", {n.rotation.x, n.rotation.y, n.rotation.z});
        addP(props, "Lcl Scaling", "Lcl Scaling", "", "A", {n.scaling.x, n.scaling.y, n.scaling.z});
        addProperties(props, n.properties);
        FbxValue shading;
        // Shading is a single 'C'-typed value holding 1.
        shading.type = 'C';
        shading.integer = 1;
        fbxAddChild(m, "Shading", {shading});
        fbxAddChild(m, "Culling", {fbxString("CullingOff")});
        // A negative or out-of-range parent falls back to node 0, so such a model hangs off the
        // root.
        int parent = n.parent >= 0 && static_cast<size_t>(n.parent) < scene.nodes.size() ? n.parent : 0;
        connect(connections, ids.nodes[i], ids.nodes[static_cast<size_t>(parent)]);
        // A negative attribute index turns into a huge size_t here, so the range checks below
        // reject it along with indices past the end.
        size_t a = static_cast<size_t>(n.attribute);
        // The attribute is linked only when its index fits the list of its own kind; otherwise the
        // model has no attribute connection.
        if (n.attributeKind == kFbxAttrMesh && a < scene.meshes.size())
            connect(connections, ids.meshes[a], ids.nodes[i]);
        else if (n.attributeKind == kFbxAttrLight && a < scene.lights.size())
            connect(connections, ids.lights[a], ids.nodes[i]);
        else if (n.attributeKind == kFbxAttrCamera && a < scene.cameras.size())
            connect(connections, ids.cameras[a], ids.nodes[i]);
        // Materials are connected in the node's list order; invalid indices are skipped without
        // error.
        for (int mat : n.materials)
            if (mat >= 0 && static_cast<size_t>(mat) < scene.materials.size())
                connect(connections, ids.materials[static_cast<size_t>(mat)], ids.nodes[i]);
    }
}

// The lights' and then the cameras' node attributes.
void addNodeAttributes(FbxRecord& objects, const FbxScene& scene, const ObjectIds& ids)
{
    for (size_t i = 0; i < scene.lights.size(); ++i) {
        const FbxLight& l = scene.lights[i];
        // Light ids come from ids.lights, the same ids addModels used to connect lights to their
        // models.
        FbxRecord& r = fbxAddChild(objects, "NodeAttribute", {fbxInt64(ids.lights[i]), fbxString(objectName(l.name, "NodeAttribute")), fbxString("Light")});
        FbxRecord& props = fbxAddChild(r, "Properties70");
        // LightType is an enum, so the light type goes out as int32; Color and Intensity follow as
        // doubles.
        addP(props, "LightType", "enum", "", "", {static_cast<double>(l.lightType)});
        addP(props, "Color", "Color", "", "A", {l.color.x, l.color.y, l.color.z});
        addP(props, "Intensity", "Number", "", "A", {l.intensity});
        addProperties(props, l.properties);
        fbxAddChild(r, "TypeFlags", {fbxString("Light")});
        fbxAddChild(r, "GeometryVersion", {fbxInt32(124)});
    }
    for (size_t i = 0; i < scene.cameras.size(); ++i) {
        const FbxCamera& c = scene.cameras[i];
        FbxRecord& r = fbxAddChild(objects, "NodeAttribute", {fbxInt64(ids.cameras[i]), fbxString(objectName(c.name, "NodeAttribute")), fbxString("Camera")});
        FbxRecord& props = fbxAddChild(r, "Properties70");
        // Cameras have no fixed properties; only their custom list is written.
        addProperties(props, c.properties);
        fbxAddChild(r, "TypeFlags", {fbxString("Camera")});
        fbxAddChild(r, "GeometryVersion", {fbxInt32(124)});
    }
}

// The materials, each connected to the textures of its channels.
void addMaterials(FbxRecord& objects, FbxRecord& connections, const FbxScene& scene, const ObjectIds& ids)
{
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        const FbxMaterial& m = scene.materials[i];
        FbxRecord& r = fbxAddChild(objects, "Material", {fbxInt64(ids.materials[i]), fbxString(objectName(m.name, "Material")), fbxString("")});
        fbxAddChild(r, "Version", {fbxInt32(102)});
        fbxAddChild(r, "ShadingModel", {fbxString(m.shadingModel)});
        fbxAddChild(r, "MultiLayer", {fbxInt32(0)});
        FbxRecord& props = fbxAddChild(r, "Properties70");
        addProperties(props, m.properties);
        // Each valid texture link becomes an object-to-property connection on the material, named
        // by the link's channel; out-of-range texture indices are dropped.
        for (const FbxTextureLink& link : m.textures)
            if (link.texture >= 0 && static_cast<size_t>(link.texture) < scene.textures.size())
                connectToProperty(connections, ids.textures[static_cast<size_t>(link.texture)], ids.materials[i], link.channel);
    }
}

void addTextures(FbxRecord& objects, const FbxScene& scene, const ObjectIds& ids)
{
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        const FbxTexture& t = scene.textures[i];
        // The same texture name appears with three classes: the object name, TextureName, and
        // Media with the "Video" class.
        FbxRecord& r = fbxAddChild(objects, "Texture", {fbxInt64(ids.textures[i]), fbxString(objectName(t.name, "Texture")), fbxString("")});
        fbxAddChild(r, "Type", {fbxString("TextureVideoClip")});
        fbxAddChild(r, "Version", {fbxInt32(202)});
        fbxAddChild(r, "TextureName", {fbxString(objectName(t.name, "Texture"))});
        FbxRecord& props = fbxAddChild(r, "Properties70");
        // UseMaterial is bool-typed, so the 1 is written as an int32.
        addP(props, "UseMaterial", "bool", "", "", {1});
        fbxAddChild(r, "Media", {fbxString(objectName(t.name, "Video"))});
        fbxAddChild(r, "FileName", {fbxString(t.fileName)});
        fbxAddChild(r, "RelativeFilename", {fbxString(t.relativeFileName)});
    }
}

// A stack's stop time: its own, or when that is 0 the last key time of any curve under its layers.
int64_t stackStop(const FbxScene& scene, const FbxAnimStack& s)
{
    // An explicit non-zero stop is used as is.
    int64_t stop = s.stop;
    if (stop == 0)
        for (int layer : s.layers)
            if (layer >= 0 && static_cast<size_t>(layer) < scene.animLayers.size())
                for (int cn : scene.animLayers[static_cast<size_t>(layer)].curveNodes)
                    for (int c : scene.curveNodes[static_cast<size_t>(cn)].curves)
                        if (c >= 0 && static_cast<size_t>(c) < scene.curves.size() && !scene.curves[static_cast<size_t>(c)].keys.empty())
                            stop = std::max(stop, scene.curves[static_cast<size_t>(c)].keys.back().time);
    return stop;
}

// The animation: stacks connected to their layers, layers to their curve nodes, curve nodes to the
// node property they drive and to their curves, and the curves.
void addAnimation(FbxRecord& objects, FbxRecord& connections, const FbxScene& scene, const ObjectIds& ids)
{
    for (size_t i = 0; i < scene.animStacks.size(); ++i) {
        const FbxAnimStack& s = scene.animStacks[i];
        const int64_t stop = stackStop(scene, s);
        FbxRecord& r = fbxAddChild(objects, "AnimationStack", {fbxInt64(ids.stacks[i]), fbxString(objectName(s.name, "AnimStack")), fbxString("")});
        FbxRecord& props = fbxAddChild(r, "Properties70");
        // Start and stop travel as doubles and are turned back into int64 by addP because the type
        // is KTime.
        addP(props, "LocalStart", "KTime", "Time", "", {static_cast<double>(s.start)});
        addP(props, "LocalStop", "KTime", "Time", "", {static_cast<double>(stop)});
        addP(props, "ReferenceStart", "KTime", "Time", "", {static_cast<double>(s.start)});
        addP(props, "ReferenceStop", "KTime", "Time", "", {static_cast<double>(stop)});
        // Each valid layer of the stack gets a connection to it; invalid layer indices are
        // skipped.
        for (int layer : s.layers)
            if (layer >= 0 && static_cast<size_t>(layer) < scene.animLayers.size())
                connect(connections, ids.layers[static_cast<size_t>(layer)], ids.stacks[i]);
    }
    // Layer records hold only their id and name; their contents are expressed entirely through
    // connections.
    for (size_t i = 0; i < scene.animLayers.size(); ++i) {
        fbxAddChild(objects, "AnimationLayer", {fbxInt64(ids.layers[i]), fbxString(objectName(scene.animLayers[i].name, "AnimLayer")), fbxString("")});
        for (int cn : scene.animLayers[i].curveNodes)
            if (cn >= 0 && static_cast<size_t>(cn) < scene.curveNodes.size())
                connect(connections, ids.curveNodes[static_cast<size_t>(cn)], ids.layers[i]);
    }
    for (size_t i = 0; i < scene.curveNodes.size(); ++i) {
        const FbxAnimCurveNode& cn = scene.curveNodes[i];
        FbxRecord& r = fbxAddChild(objects, "AnimationCurveNode", {fbxInt64(ids.curveNodes[i]), fbxString(objectName(cn.name, "AnimCurveNode")), fbxString("")});
        FbxRecord& props = fbxAddChild(r, "Properties70");
        // These three component names are used both as the curve node's property names and as the
        // property the curves attach to below.
        const char* components[3] = {"d|X", "d|Y", "d|Z"};
        for (int c = 0; c < 3; ++c)
            addP(props, components[c], "Number", "", "A", {cn.defaults[c]});
        // Node 0 is excluded because the root has no Model record to take a property connection.
        if (cn.node > 0 && static_cast<size_t>(cn.node) < scene.nodes.size())
            connectToProperty(connections, ids.curveNodes[i], ids.nodes[static_cast<size_t>(cn.node)], cn.property);
        // Each component with a valid curve index gets that curve attached to the matching d|X,
        // d|Y or d|Z property.
        for (int c = 0; c < 3; ++c)
            if (cn.curves[c] >= 0 && static_cast<size_t>(cn.curves[c]) < scene.curves.size())
                connectToProperty(connections, ids.curves[static_cast<size_t>(cn.curves[c])], ids.curveNodes[i], components[c]);
    }
    // Every curve is written once, whether or not any curve node refers to it.
    for (size_t i = 0; i < scene.curves.size(); ++i)
        addCurve(objects, scene.curves[i], ids.curves[i]);
}

}  // namespace

FbxRecord fbxSceneToRecords(const FbxScene& scene)
{
    FbxRecord root;
    // Top-level records go out in this order: header records, Documents, References, Definitions,
    // Objects, Connections, Takes.
    addFileHeader(root, scene);
    // Ids are assigned before any record that refers to them, starting with the document id.
    const ObjectIds ids = assignIds(scene);
    root.children.push_back(documentsRecord(scene, ids.document));
    // References is written as an empty record.
    fbxAddChild(root, "References");
    root.children.push_back(definitionsRecord(scene));

    // Objects and Connections are filled side by side by the helpers and only appended to the root
    // once complete.
    FbxRecord objects;
    objects.name = "Objects";
    FbxRecord connections;
    connections.name = "Connections";
    // Within Objects the order is models, geometries, node attributes, materials, textures, then
    // animation.
    addModels(objects, connections, scene, ids);
    for (size_t i = 0; i < scene.meshes.size(); ++i)
        objects.children.push_back(geometryRecord(scene.meshes[i], ids.meshes[i]));
    addNodeAttributes(objects, scene, ids);
    addMaterials(objects, connections, scene, ids);
    addTextures(objects, scene, ids);
    addAnimation(objects, connections, scene, ids);
    root.children.push_back(std::move(objects));
    root.children.push_back(std::move(connections));

    FbxRecord& takes = fbxAddChild(root, "Takes");
    // Takes holds only an empty Current entry.
    fbxAddChild(takes, "Current", {fbxString("")});
    return root;
}

bool fbxSaveScene(const FbxScene& scene, const std::string& path, std::string& error)
{
    // The whole file is serialised in memory before the output file is opened.
    std::string bytes = fbxWriteBinary(fbxSceneToRecords(scene));
    const OutputFile out = createDataFile(path);
    // On failure the error names the path and the reason reported by createDataFile, and false is
    // returned.
    if (out.fd < 0) {
        error = "fbx: cannot create " + path + " (" + out.problem + ")";
        return false;
    }
    // A failed write reports only the path; error is left unchanged on success.
    if (!writeAllBytes(out.fd, bytes)) {
        error = "fbx: cannot write " + path;
        return false;
    }
    return true;
}
