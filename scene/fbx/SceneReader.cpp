// FBX node records to scene objects: objects by id, properties with their class templates, and
// the connections that make the node tree and tie attributes, materials, textures and curves.
// Everything the scene code indexes with is checked here, so it can trust the result.
#include "scene/fbx/FbxImporter.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

// What an object id names, kept in the objects map so connections can find the right array.
enum class Kind { Node, Mesh, Light, Camera, Material, Texture, Stack, Layer, CurveNode, Curve };

struct ObjectRef {
    Kind kind;
    int index;
};

// "name\0\1Class" (binary) or "Class::name" (ASCII) to the name.
std::string objectName(const std::string& stored)
{
    // Binary names end with a zero byte and byte 1 before the class: "box", zero, one, "Model"
    // gives "box". ASCII puts the class first, so "Model::box" also gives "box". A string with
    // neither separator is returned whole.
    size_t sep = stored.find(std::string_view("\0\1", 2));
    if (sep != std::string::npos)
        return stored.substr(0, sep);
    sep = stored.find("::");
    if (sep != std::string::npos)
        return stored.substr(sep + 2);
    return stored;
}

int mappingMode(const std::string& name)
{
    // The mapping spelling from the file becomes a mode number. Unknown spellings become
    // kFbxMapNone, which checkElement does not check.
    if (name == "ByPolygonVertex")
        return kFbxMapByPolygonVertex;
    if (name == "ByPolygon")
        return kFbxMapByPolygon;
    if (name == "AllSame")
        return kFbxMapAllSame;
    if (name == "ByVertice" || name == "ByVertex" || name == "ByControlPoint")
        return kFbxMapByControlPoint;
    if (name == "ByEdge")
        return kFbxMapByEdge;
    return kFbxMapNone;
}

int referenceMode(const std::string& name)
{
    // Any spelling other than "IndexToDirect" or "Index", including none, is read as Direct.
    if (name == "IndexToDirect")
        return kFbxRefIndexToDirect;
    if (name == "Index")
        return kFbxRefIndex;
    return kFbxRefDirect;
}

FbxProperty readProperty(const FbxRecord& p)
{
    FbxProperty prop;
    // The first four values are always name, type, label and flags. Numeric values from the fifth
    // on are collected in order.
    prop.name = fbxText(p, 0);
    prop.type = fbxText(p, 1);
    prop.label = fbxText(p, 2);
    prop.flags = fbxText(p, 3);
    for (size_t i = 4; i < p.values.size(); ++i) {
        const FbxValue& v = p.values[i];
        if (v.type == 'S' || v.type == 'R') {
            // ASCII spells numbers as numbers; a string here is the property's text.
            if (prop.text.empty())
                prop.text = v.text;
        } else {
            prop.numbers.push_back(fbxNumber(p, i));
        }
    }
    return prop;
}

// The object's own properties, in file order. Class templates are not copied into every object
// (that would grow with objects times template size); values fall back to them on lookup.
std::vector<FbxProperty> readProperties(const FbxRecord& object)
{
    std::vector<FbxProperty> out;
    const FbxRecord* props = fbxChild(object, "Properties70");
    if (!props)
        return out;
    for (const FbxRecord& p : props->children)
        if (p.name == "P" || p.name == "Property")
            out.push_back(readProperty(p));
    return out;
}

// Numbers of the last property of the name, or empty.
std::vector<double> lastNumbers(const std::vector<FbxProperty>& props, std::string_view name)
{
    // The search runs from the end, so with duplicates the entry that comes later in the file is
    // the one used.
    for (auto it = props.rbegin(); it != props.rend(); ++it)
        if (it->name == name)
            return it->numbers;
    return {};
}

// Removes the named property from the object's own list and returns its numbers (the last entry
// of that name wins), or the template's when the object has none; empty when neither has it.
std::vector<double> takeNumbers(std::vector<FbxProperty>& props, std::string_view name,
                                const std::vector<FbxProperty>* defaults)
{
    std::vector<double> n = lastNumbers(props, name);
    // A property that is present but holds only text still counts as present. It is removed and
    // yields empty numbers without falling back to the template, so the caller's default applies.
    if (!n.empty() || std::any_of(props.begin(), props.end(), [&](const FbxProperty& p) { return p.name == name; })) {
        props.erase(std::remove_if(props.begin(), props.end(), [&](const FbxProperty& p) { return p.name == name; }),
                    props.end());
        return n;
    }
    return defaults ? lastNumbers(*defaults, name) : std::vector<double>();
}

// A number from the file as an integer field, clamped, NaN as 0.
int64_t toIntegerField(double n, double low, double high)
{
    // NaN is the only value that is not equal to itself. The clamp keeps the cast inside the
    // integer's range: 1e20 with bounds ±9e18 becomes 9e18.
    if (!(n == n))
        return 0;
    return static_cast<int64_t>(std::clamp(n, low, high));
}

FbxDouble3 toDouble3(const std::vector<double>& n, FbxDouble3 fallback)
{
    // Fewer than three numbers means the fallback is used whole. Extra numbers are ignored.
    if (n.size() < 3)
        return fallback;
    return {n[0], n[1], n[2]};
}

// Reads once into the scene it is given. Objects come first, then connections, and the first
// failure is kept in error.
class Reader {
public:
    FbxScene& scene;
    std::string error;
    // File id to kind and array index. Only objects that were read are here, so connections naming
    // other ids are skipped.
    std::unordered_map<int64_t, ObjectRef> objects;
    // The transparent comparator lets templateOf look up a string_view without building a
    // std::string.
    std::map<std::string, std::vector<FbxProperty>, std::less<>> templates;

    explicit Reader(FbxScene& s) : scene(s) {}

    bool fail(const std::string& what)
    {
        // Only the first message is kept. Returning false lets callers write return fail(...).
        if (error.empty())
            error = "fbx: " + what;
        return false;
    }

    const std::vector<FbxProperty>* templateOf(std::string_view name) const
    {
        auto it = templates.find(name);
        return it == templates.end() ? nullptr : &it->second;
    }

    void readTemplates(const FbxRecord& root)
    {
        const FbxRecord* defs = fbxChild(root, "Definitions");
        if (!defs)
            return;
        for (const FbxRecord& type : defs->children)
            if (type.name == "ObjectType")
                for (const FbxRecord& t : type.children)
                    if (t.name == "PropertyTemplate")
                        templates[fbxText(t, 0)] = readProperties(t);
    }

    void readComment(const FbxRecord& root)
    {
        const FbxRecord* header = fbxChild(root, "FBXHeaderExtension");
        const FbxRecord* info = header ? fbxChild(*header, "SceneInfo") : nullptr;
        if (!info)
            info = fbxChild(root, "SceneInfo");
        if (!info)
            return;
        // A Comment record under MetaData wins over a "Comment" property of the scene info. The
        // header's scene info is tried before a top-level one.
        if (const FbxRecord* meta = fbxChild(*info, "MetaData"); meta && fbxChild(*meta, "Comment")) {
            scene.comment = fbxChildText(*meta, "Comment");
            return;
        }
        std::vector<FbxProperty> props = readProperties(*info);
        if (const FbxProperty* c = fbxFindProperty(props, "Comment"))
            scene.comment = c->text;
    }

    bool readLayerElement(const FbxRecord& r, const char* directName, const char* indexName, int components,
                          FbxLayerElement& e)
    {
        e.name = fbxChildText(r, "Name");
        e.mappingMode = mappingMode(fbxChildText(r, "MappingInformationType"));
        e.referenceMode = referenceMode(fbxChildText(r, "ReferenceInformationType"));
        e.components = components;
        // Material sets pass no direct name because their index array holds material numbers.
        if (directName)
            e.direct = fbxDoubles(r, directName);
        std::vector<int64_t> index = fbxInts(r, indexName);
        e.index.reserve(index.size());
        for (int64_t i : index) {
            // Indices are stored as int32_t, so a file value outside that range is rejected rather
            // than truncated.
            if (i < INT32_MIN || i > INT32_MAX)
                return fail(std::string(r.name) + ": index " + std::to_string(i) + " out of range");
            e.index.push_back(static_cast<int32_t>(i));
        }
        return true;
    }

    // Checks that an element has an entry for every place its mapping mode asks for and that
    // its indices point into its direct array.
    bool checkElement(const FbxMesh& mesh, const FbxLayerElement& e, const std::string& where)
    {
        // Places are how many entries the mapping needs. For example, ByPolygon on a mesh with
        // starts [0,3,7] needs 2, and AllSame needs 1. ByEdge and None return without any check.
        size_t places = 0;
        switch (e.mappingMode) {
        case kFbxMapByPolygonVertex: places = mesh.polygonVertices.size(); break;
        case kFbxMapByPolygon: places = mesh.polygonStarts.empty() ? 0 : mesh.polygonStarts.size() - 1; break;
        case kFbxMapByControlPoint: places = mesh.controlPoints.size(); break;
        case kFbxMapAllSame: places = 1; break;
        default: return true;
        }
        // Entries are counted as whole direct tuples: 7 doubles with 2 components make 3 entries,
        // and the spare double is ignored.
        size_t entries = e.components > 0 ? e.direct.size() / static_cast<size_t>(e.components) : 0;
        // An element is indexed when its reference mode is not Direct, or when it is a material
        // set, which only has indices.
        bool indexed = e.referenceMode != kFbxRefDirect || e.components == 0;
        size_t available = indexed ? e.index.size() : entries;
        if (available < places)
            return fail(where + " has " + std::to_string(available) + " entries for " + std::to_string(places) + " places");
        // Each index must pick an existing tuple. With 3 UV entries, the valid indices are 0 to 2.
        if (indexed && e.components > 0)
            for (int32_t i : e.index)
                if (i < 0 || static_cast<size_t>(i) >= entries)
                    return fail(where + " index " + std::to_string(i) + " out of range");
        // Material numbers have no direct array to check against, so only negative ones are
        // rejected here.
        if (e.components == 0)
            for (int32_t i : e.index)
                if (i < 0)
                    return fail(where + " material index " + std::to_string(i) + " out of range");
        return true;
    }

    bool readMesh(const FbxRecord& r, int64_t id, FbxMesh& mesh)
    {
        mesh.id = id;
        mesh.name = objectName(fbxText(r, 1));
        std::string where = "Geometry " + std::to_string(id);
        std::vector<double> points = fbxDoubles(r, "Vertices");
        // Three doubles make one control point; a remainder of one or two doubles is dropped.
        mesh.controlPoints.resize(points.size() / 3);
        for (size_t i = 0; i < mesh.controlPoints.size(); ++i)
            mesh.controlPoints[i] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        std::vector<int64_t> indices = fbxInts(r, "PolygonVertexIndex");
        mesh.polygonVertices.reserve(indices.size());
        // The leading 0 makes polygon i span starts[i] to starts[i + 1].
        mesh.polygonStarts.push_back(0);
        for (int64_t v : indices) {
            bool last = v < 0;
            // A negative value marks a polygon's last corner and holds its index as a bitwise
            // complement. For example, [0, 1, -3] gives corners 0, 1, 2 and starts [0, 3].
            int64_t index = last ? ~v : v;
            if (index < 0 || static_cast<size_t>(index) >= mesh.controlPoints.size())
                return fail(where + ": vertex index " + std::to_string(index) + " out of range");
            mesh.polygonVertices.push_back(static_cast<int32_t>(index));
            if (last)
                mesh.polygonStarts.push_back(static_cast<int32_t>(mesh.polygonVertices.size()));
        }
        // A trailing run with no negative end marker is closed as one last polygon.
        if (static_cast<size_t>(mesh.polygonStarts.back()) != mesh.polygonVertices.size())
            mesh.polygonStarts.push_back(static_cast<int32_t>(mesh.polygonVertices.size()));
        // Without corners, only the leading 0 is left. It is removed so that an empty mesh has no
        // starts at all.
        if (mesh.polygonStarts.size() == 1)
            mesh.polygonStarts.clear();

        // Each set is paired with the number in its first value, so it can be ordered by that
        // number rather than by file position.
        std::vector<std::pair<int64_t, const FbxRecord*>> uvs, normals, materials;
        for (const FbxRecord& c : r.children) {
            if (c.name == "LayerElementUV")
                uvs.emplace_back(fbxInteger(c, 0), &c);
            else if (c.name == "LayerElementNormal")
                normals.emplace_back(fbxInteger(c, 0), &c);
            else if (c.name == "LayerElementMaterial")
                materials.emplace_back(fbxInteger(c, 0), &c);
        }
        // The sort is stable, so sets with the same number keep their file order.
        auto byIndex = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(uvs.begin(), uvs.end(), byIndex);
        std::stable_sort(normals.begin(), normals.end(), byIndex);
        std::stable_sort(materials.begin(), materials.end(), byIndex);
        // Sets are read only after the polygons, because checkElement compares them with the
        // corner, polygon and control-point counts. On failure the set already appended stays in
        // the mesh, but fbxSceneFromRecords clears the scene.
        for (const auto& [n, rec] : uvs)
            if (!readLayerElement(*rec, "UV", "UVIndex", 2, mesh.uvSets.emplace_back()) ||
                !checkElement(mesh, mesh.uvSets.back(), where + ": UV set " + std::to_string(n)))
                return false;
        for (const auto& [n, rec] : normals)
            if (!readLayerElement(*rec, "Normals", "NormalsIndex", 3, mesh.normalSets.emplace_back()) ||
                !checkElement(mesh, mesh.normalSets.back(), where + ": normal set " + std::to_string(n)))
                return false;
        for (const auto& [n, rec] : materials)
            if (!readLayerElement(*rec, nullptr, "Materials", 0, mesh.materialSets.emplace_back()) ||
                !checkElement(mesh, mesh.materialSets.back(), where + ": material set " + std::to_string(n)))
                return false;
        return true;
    }

    bool readCurve(const FbxRecord& r, int64_t id, FbxAnimCurve& curve)
    {
        curve.id = id;
        curve.defaultValue = fbxChildNumber(r, "Default");
        std::vector<int64_t> times = fbxInts(r, "KeyTime");
        std::vector<double> values = fbxDoubles(r, "KeyValueFloat");
        std::vector<int64_t> flags = fbxInts(r, "KeyAttrFlags");
        std::vector<double> data = fbxDoubles(r, "KeyAttrDataFloat");
        std::vector<int64_t> refs = fbxInts(r, "KeyAttrRefCount");
        // Times and values must pair one to one; the attribute arrays may be shorter.
        if (times.size() != values.size())
            return fail("AnimationCurve " + std::to_string(id) + ": " + std::to_string(times.size()) + " key times for " +
                        std::to_string(values.size()) + " values");
        curve.keys.resize(times.size());
        // Attribute groups cover runs of keys; keys past the last group keep its attributes.
        size_t key = 0;
        for (size_t g = 0; g < flags.size() && key < curve.keys.size(); ++g) {
            // Each group covers refs[g] keys. When the count is missing, the group covers all keys
            // left.
            int64_t run = g < refs.size() ? refs[g] : static_cast<int64_t>(curve.keys.size() - key);
            // The last flags group always reaches to the end. With 5 keys and counts [2, 1], keys
            // 0 and 1 take group 0 and keys 2 to 4 take group 1. When there are no flags at all,
            // keys keep the struct's default flags.
            if (g + 1 == flags.size())
                run = static_cast<int64_t>(curve.keys.size() - key);
            // Each group owns four floats of data. Those missing from the file stay 0.
            float d[4] = {0, 0, 0, 0};
            for (size_t c = 0; c < 4; ++c)
                if (4 * g + c < data.size())
                    d[c] = static_cast<float>(data[4 * g + c]);
            for (int64_t k = 0; k < run && key < curve.keys.size(); ++k, ++key) {
                FbxAnimKey& a = curve.keys[key];
                a.flags = static_cast<int32_t>(flags[g]);
                a.rightSlope = d[0];
                a.nextLeftSlope = d[1];
                // The same floats fill both the slope fields and the TCB fields. The key's tangent
                // flags decide which of them are read.
                a.tension = d[0];
                a.continuity = d[1];
                a.bias = d[2];
            }
        }
        // Times and values are set after the attribute pass, which only sized the keys.
        for (size_t k = 0; k < curve.keys.size(); ++k) {
            curve.keys[k].time = times[k];
            curve.keys[k].value = static_cast<float>(values[k]);
        }
        return true;
    }

    bool readObject(const FbxRecord& r)
    {
        int64_t id = fbxInteger(r, 0);
        // Id 0 is reserved for the root, which connections name as parent 0.
        if (id == 0 || objects.count(id))
            return true;  // the root's id, or a repeated one: the first object keeps it
        std::string name = objectName(fbxText(r, 1));
        std::string sub = fbxText(r, 2);
        if (r.name == "Model") {
            FbxNode& n = scene.nodes.emplace_back();
            n.id = id;
            n.name = name;
            n.properties = readProperties(r);
            // The local transform is taken out of the property list into its own fields, so it is
            // not stored twice. A missing value falls back to the "FbxNode" template, then to zero
            // translation and rotation and unit scaling.
            const std::vector<FbxProperty>* defaults = templateOf("FbxNode");
            n.translation = toDouble3(takeNumbers(n.properties, "Lcl Translation", defaults), {});
            n.rotation = toDouble3(takeNumbers(n.properties, "Lcl Rotation", defaults), {});
            n.scaling = toDouble3(takeNumbers(n.properties, "Lcl Scaling", defaults), {1.0, 1.0, 1.0});
            // The root already fills slot 0, so the first Model gets node index 1.
            objects[id] = {Kind::Node, static_cast<int>(scene.nodes.size() - 1)};
        } else if (r.name == "Geometry" && sub == "Mesh") {
            if (!readMesh(r, id, scene.meshes.emplace_back()))
                return false;
            objects[id] = {Kind::Mesh, static_cast<int>(scene.meshes.size() - 1)};
        } else if (r.name == "NodeAttribute" && sub == "Light") {
            FbxLight& l = scene.lights.emplace_back();
            l.id = id;
            l.name = name;
            l.properties = readProperties(r);
            const std::vector<FbxProperty>* defaults = templateOf("FbxLight");
            std::vector<double> type = takeNumbers(l.properties, "LightType", defaults);
            // The light type is clamped before the cast to int, so an out-of-range or NaN value
            // cannot overflow.
            l.lightType = type.empty() ? 0 : static_cast<int>(toIntegerField(type[0], -1e9, 1e9));
            l.color = toDouble3(takeNumbers(l.properties, "Color", defaults), {1.0, 1.0, 1.0});
            std::vector<double> intensity = takeNumbers(l.properties, "Intensity", defaults);
            // Without an intensity in the object or its template, the light gets 100.
            l.intensity = intensity.empty() ? 100.0 : intensity[0];
            objects[id] = {Kind::Light, static_cast<int>(scene.lights.size() - 1)};
        } else if (r.name == "NodeAttribute" && sub == "Camera") {
            FbxCamera& c = scene.cameras.emplace_back();
            c.id = id;
            c.name = name;
            c.properties = readProperties(r);
            objects[id] = {Kind::Camera, static_cast<int>(scene.cameras.size() - 1)};
        } else if (r.name == "Material") {
            FbxMaterial& m = scene.materials.emplace_back();
            m.id = id;
            m.name = name;
            m.shadingModel = fbxChildText(r, "ShadingModel");
            // The shading model is lowercased byte by byte, so "Phong" and "PHONG" both become
            // "phong". An empty one is treated as "phong".
            std::transform(m.shadingModel.begin(), m.shadingModel.end(), m.shadingModel.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            if (m.shadingModel.empty())
                m.shadingModel = "phong";
            m.properties = readProperties(r);
            objects[id] = {Kind::Material, static_cast<int>(scene.materials.size() - 1)};
        } else if (r.name == "Texture" || r.name == "LayeredTexture") {
            FbxTexture& t = scene.textures.emplace_back();
            t.id = id;
            t.name = name;
            t.fileName = fbxChildText(r, "FileName");
            t.relativeFileName = fbxChildText(r, "RelativeFilename");
            // Layered textures are kept as texture objects, so they can be linked, but isFile is
            // false for them.
            t.isFile = r.name == "Texture";
            objects[id] = {Kind::Texture, static_cast<int>(scene.textures.size() - 1)};
        } else if (r.name == "AnimationStack") {
            FbxAnimStack& s = scene.animStacks.emplace_back();
            s.id = id;
            s.name = name;
            std::vector<FbxProperty> props = readProperties(r);
            const std::vector<FbxProperty>* defaults = templateOf("FbxAnimStack");
            std::vector<double> start = takeNumbers(props, "LocalStart", defaults), stop = takeNumbers(props, "LocalStop", defaults);
            // Start and stop are tick counts. They are clamped to ±9e18, so the cast stays inside
            // int64_t.
            s.start = start.empty() ? 0 : toIntegerField(start[0], -9e18, 9e18);
            s.stop = stop.empty() ? 0 : toIntegerField(stop[0], -9e18, 9e18);
            objects[id] = {Kind::Stack, static_cast<int>(scene.animStacks.size() - 1)};
        } else if (r.name == "AnimationLayer") {
            FbxAnimLayer& l = scene.animLayers.emplace_back();
            l.id = id;
            l.name = name;
            objects[id] = {Kind::Layer, static_cast<int>(scene.animLayers.size() - 1)};
        } else if (r.name == "AnimationCurveNode") {
            FbxAnimCurveNode& cn = scene.curveNodes.emplace_back();
            cn.id = id;
            cn.name = name;
            std::vector<FbxProperty> props = readProperties(r);
            // The default of each component comes from the property named "d|X", "d|Y" or "d|Z".
            // Without the property and without a template value, the default stays 0.
            const char* components[3] = {"d|X", "d|Y", "d|Z"};
            for (int c = 0; c < 3; ++c)
                if (std::vector<double> n = takeNumbers(props, components[c], templateOf("FbxAnimCurveNode")); !n.empty())
                    cn.defaults[c] = n[0];
            objects[id] = {Kind::CurveNode, static_cast<int>(scene.curveNodes.size() - 1)};
        } else if (r.name == "AnimationCurve") {
            if (!readCurve(r, id, scene.curves.emplace_back()))
                return false;
            objects[id] = {Kind::Curve, static_cast<int>(scene.curves.size() - 1)};
        }
        return true;
    }

    // The node trees as sets (union-find, path halving): each set is one tree and knows its top
    // node. A node only gets a parent while it is a top node, so the link closes a loop exactly when
    // the parent's tree has the child on top. Near-constant time per link, so a hostile chain of
    // links cannot make this quadratic.
    std::vector<int> treeSet, treeTop;

    // Follows set links to the set's representative. Each step points a node at its grandparent,
    // which shortens later searches.
    int findTree(int node)
    {
        size_t n = static_cast<size_t>(node);
        while (treeSet[n] != static_cast<int>(n)) {
            treeSet[n] = treeSet[static_cast<size_t>(treeSet[n])];
            n = static_cast<size_t>(treeSet[n]);
        }
        return static_cast<int>(n);
    }

    // Links child under parent unless that would close a loop.
    bool linkTree(int child, int parent)
    {
        int childSet = findTree(child), parentSet = findTree(parent);
        // The root of each set is the set's top node, so a loop appears exactly when the parent's
        // tree is topped by the child.
        if (treeTop[static_cast<size_t>(parentSet)] == child)
            return false;
        // The child's whole tree joins the parent's set, and the parent's top stays the top of the
        // merged tree.
        treeSet[static_cast<size_t>(childSet)] = parentSet;
        return true;
    }

    void connect(const FbxRecord& c)
    {
        // A connection's values are its type, then the child id, the parent id and, for OP links,
        // the property name.
        std::string type = fbxText(c, 0);
        int64_t childId = fbxInteger(c, 1), parentId = fbxInteger(c, 2);
        std::string property = fbxText(c, 3);
        auto ci = objects.find(childId);
        if (ci == objects.end())
            return;
        ObjectRef child = ci->second;
        // Parent id 0 means the scene root, which has no entry in objects.
        ObjectRef parent{Kind::Node, 0};
        if (parentId != 0) {
            auto pi = objects.find(parentId);
            if (pi == objects.end())
                return;
            parent = pi->second;
        }
        size_t pIndex = static_cast<size_t>(parent.index);
        switch (child.kind) {
        case Kind::Node:
            // Only object-to-object links make tree edges. The root never gets a parent, and a
            // node keeps the first parent that does not close a loop.
            if (parent.kind == Kind::Node && type == "OO" && child.index != 0 &&
                scene.nodes[static_cast<size_t>(child.index)].parent < 0 && linkTree(child.index, parent.index)) {
                // Children keep the order of their connections, as the node tree of the file has it.
                scene.nodes[static_cast<size_t>(child.index)].parent = parent.index;
                scene.nodes[pIndex].children.push_back(child.index);
            }
            break;
        case Kind::Mesh:
        case Kind::Light:
        case Kind::Camera:
            // The root takes no attribute, and a node keeps the first mesh, light or camera
            // connected to it.
            if (parent.kind == Kind::Node && parent.index != 0 && scene.nodes[pIndex].attributeKind == kFbxAttrNone) {
                scene.nodes[pIndex].attributeKind = child.kind == Kind::Mesh    ? kFbxAttrMesh
                                                    : child.kind == Kind::Light ? kFbxAttrLight
                                                                                : kFbxAttrCamera;
                scene.nodes[pIndex].attribute = child.index;
            }
            break;
        case Kind::Material:
            // Materials are appended in connection order and are not deduplicated.
            if (parent.kind == Kind::Node && parent.index != 0)
                scene.nodes[pIndex].materials.push_back(child.index);
            break;
        case Kind::Texture:
            // The connection's property, such as "DiffuseColor", becomes the channel of the link.
            if (parent.kind == Kind::Material && type == "OP")
                scene.materials[pIndex].textures.push_back({property, child.index});
            break;
        case Kind::Layer:
            if (parent.kind == Kind::Stack)
                scene.animStacks[pIndex].layers.push_back(child.index);
            break;
        case Kind::CurveNode: {
            FbxAnimCurveNode& cn = scene.curveNodes[static_cast<size_t>(child.index)];
            // A curve node connected to several layers is listed on each, and its layer field
            // keeps the last one.
            if (parent.kind == Kind::Layer) {
                scene.animLayers[pIndex].curveNodes.push_back(child.index);
                cn.layer = parent.index;
            } else if (parent.kind == Kind::Node && type == "OP" && cn.node < 0) {
                cn.node = parent.index;
                cn.property = property;
            }
            break;
        }
        case Kind::Curve:
            if (parent.kind == Kind::CurveNode && type == "OP") {
                // Both the "d|X" form and the bare letter pick a component. Other properties are
                // ignored, and a later curve on the same component replaces the earlier one.
                int component = property == "d|X" || property == "X" ? 0 : property == "d|Y" || property == "Y" ? 1
                                : property == "d|Z" || property == "Z"                                        ? 2
                                                                                                             : -1;
                if (component >= 0)
                    scene.curveNodes[pIndex].curves[component] = child.index;
            }
            break;
        default:
            break;
        }
    }

    bool read(const FbxRecord& root)
    {
        if (const FbxRecord* header = fbxChild(root, "FBXHeaderExtension")) {
            // When the header has no version, 7000 is assumed. Without a header, no version check
            // is made.
            int64_t version = fbxChildInteger(*header, "FBXVersion", 7000);
            if (version < 7000)
                return fail("FBX version " + std::to_string(version) + " is not supported (7.1 to 7.5 are)");
        }
        const FbxRecord* objectList = fbxChild(root, "Objects");
        if (!objectList)
            return fail("no Objects section");
        // The comment and templates are read before the objects, because objects fall back to
        // templates while they are read.
        readComment(root);
        readTemplates(root);
        for (const FbxRecord& r : objectList->children)
            if (!readObject(r))
                return false;
        // The tree sets are sized after all Model objects are in, so every node index that a
        // connection can name has a slot.
        treeSet.resize(scene.nodes.size());
        treeTop.resize(scene.nodes.size());
        for (size_t i = 0; i < scene.nodes.size(); ++i)
            treeSet[i] = treeTop[i] = static_cast<int>(i);
        // Connections are applied only after every object is read, because each one looks up both
        // ids in objects.
        if (const FbxRecord* connections = fbxChild(root, "Connections"))
            for (const FbxRecord& c : connections->children)
                if (c.name == "C")
                    connect(c);
        return true;
    }
};

}  // namespace

bool fbxSceneFromRecords(const FbxRecord& root, FbxScene& scene, std::string& error)
{
    // Resetting first leaves only the root node, so file nodes start at index 1 and nothing from
    // an earlier scene remains.
    scene = FbxScene();
    Reader reader(scene);
    if (!reader.read(root)) {
        error = reader.error;
        // On failure, the partly filled scene is replaced with an empty one, and error is set only
        // in this case.
        scene = FbxScene();
        return false;
    }
    return true;
}
