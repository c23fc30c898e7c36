#pragma once
// An FBX scene as plain data: what an import produces and what the writer saves. Objects live in
// the scene's arrays and refer to each other by index (-1: none); node 0 is the root. The scene
// owns everything in it; import fills it once and the scene code only reads it afterwards.
//
// The concepts are FBX's own: a node tree with names, local transforms and one default attribute
// (mesh, light or camera); meshes with control points, polygons over the polygon-vertex array and
// layer elements with mapping and reference modes; materials whose channels (properties such as
// "DiffuseColor") have file textures connected; one or more animation stacks of layers whose curve
// nodes tie per-component curves to a node property such as "Lcl Translation".
// Query functions below answer what the scene code asks; everything else is read from the structs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// FBX time: ticks per second.
constexpr int64_t kFbxTicksPerSecond = 46186158000LL;

// Layer element mapping modes (the values of the FBX SDK).
enum FbxMappingMode : int {
    kFbxMapNone = 0,
    kFbxMapByControlPoint = 1,
    kFbxMapByPolygonVertex = 2,
    kFbxMapByPolygon = 3,
    kFbxMapByEdge = 4,
    kFbxMapAllSame = 5,
};

// Layer element reference modes.
enum FbxReferenceMode : int {
    kFbxRefDirect = 0,
    kFbxRefIndex = 1,
    kFbxRefIndexToDirect = 2,
};

// A node's default attribute kind.
enum FbxAttributeKind : int {
    kFbxAttrNone = 0,
    kFbxAttrMesh = 1,
    kFbxAttrLight = 2,
    kFbxAttrCamera = 3,
};

// Key interpolation codes as the scene code reads them.
enum FbxInterpolation : int {
    kFbxInterpConstant = 2,
    kFbxInterpLinear = 4,
    kFbxInterpCubic = 8,
};

// Key attribute flag bits as stored in "KeyAttrFlags".
constexpr int32_t kFbxKeyConstant = 0x00000002;
constexpr int32_t kFbxKeyLinear = 0x00000004;
constexpr int32_t kFbxKeyCubic = 0x00000008;
constexpr int32_t kFbxTangentAuto = 0x00000100;
constexpr int32_t kFbxTangentTcb = 0x00000200;
constexpr int32_t kFbxTangentUser = 0x00000400;
constexpr int32_t kFbxTangentBreak = 0x00000800;
constexpr int32_t kFbxTangentClamp = 0x00001000;
constexpr int32_t kFbxTangentClampProgressive = 0x00004000;

// Three doubles: a position, an angle triple in degrees, a scale or a colour.
struct FbxDouble3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// One typed property (a "Properties70" entry): name, type, label, flags, then numbers or text.
struct FbxProperty {
    std::string name;
    std::string type;     // e.g. "Lcl Translation", "ColorRGB", "double", "KString", "enum"
    std::string label;    // usually ""
    std::string flags;    // "A" animatable, "U" user, ...
    std::vector<double> numbers;
    std::string text;     // string-valued properties
};

// A layer element: a UV set, a normal set or a material set.
struct FbxLayerElement {
    std::string name;                 // UV set name ("map1", "UVChannel_4")
    int mappingMode = kFbxMapByPolygonVertex;
    int referenceMode = kFbxRefDirect;
    int components = 2;               // doubles per direct entry: 2 UV, 3 normal, 0 material
    std::vector<double> direct;       // components per entry
    std::vector<int32_t> index;       // for index modes; the material indices of a material set
};

// A polygon mesh (a "Geometry" of class "Mesh").
struct FbxMesh {
    int64_t id = 0;
    std::string name;
    std::vector<FbxDouble3> controlPoints;
    std::vector<int32_t> polygonVertices;  // control-point indices of every corner, polygon after polygon
    std::vector<int32_t> polygonStarts;    // polygon i spans [polygonStarts[i], polygonStarts[i + 1])
    std::vector<FbxLayerElement> uvSets;
    std::vector<FbxLayerElement> normalSets;
    std::vector<FbxLayerElement> materialSets;
};

// A texture connected to a material channel.
struct FbxTextureLink {
    std::string channel;  // material property, e.g. "DiffuseColor"
    int texture = -1;     // index into FbxScene::textures
};

// A surface material with its channel properties and connected textures.
struct FbxMaterial {
    int64_t id = 0;
    std::string name;
    std::string shadingModel = "phong";  // "phong" or "lambert"
    std::vector<FbxProperty> properties;
    std::vector<FbxTextureLink> textures;
};

// A texture; file textures name their image file.
struct FbxTexture {
    int64_t id = 0;
    std::string name;
    std::string fileName;          // as stored ("FileName"), absolute or not
    std::string relativeFileName;  // "RelativeFilename"
    bool isFile = true;            // false for layered textures
};

// A light attribute with its three properties the scene code reads.
struct FbxLight {
    int64_t id = 0;
    std::string name;
    int lightType = 0;             // "LightType": 0 point, 1 directional, 2 spot
    FbxDouble3 color{1.0, 1.0, 1.0};
    double intensity = 100.0;
    std::vector<FbxProperty> properties;  // the others, as stored
};

// A camera attribute; its properties as stored.
struct FbxCamera {
    int64_t id = 0;
    std::string name;
    std::vector<FbxProperty> properties;  // "FieldOfView", "NearPlane", "FarPlane", ...
};

// A node of the scene tree ("Model").
struct FbxNode {
    int64_t id = 0;
    std::string name;
    int parent = -1;
    std::vector<int> children;
    int attributeKind = kFbxAttrNone;
    int attribute = -1;               // index into the scene's meshes, lights or cameras
    std::vector<int> materials;       // indices into FbxScene::materials, in the node's order
    FbxDouble3 translation;           // "Lcl Translation"
    FbxDouble3 rotation;              // "Lcl Rotation", degrees
    FbxDouble3 scaling{1.0, 1.0, 1.0};  // "Lcl Scaling"
    std::vector<FbxProperty> properties;  // the others, as stored
};

// One key as stored: time in ticks, value, and its attribute flags and data.
struct FbxAnimKey {
    int64_t time = 0;
    float value = 0.0f;
    int32_t flags = kFbxKeyCubic | kFbxTangentUser;
    float rightSlope = 0.0f;     // used by user and break tangents
    float nextLeftSlope = 0.0f;  // the next key's left slope
    float tension = 0.0f, continuity = 0.0f, bias = 0.0f;  // TCB tangents
};

// One animated component: keys in time order and the value without keys.
struct FbxAnimCurve {
    int64_t id = 0;
    double defaultValue = 0.0;
    std::vector<FbxAnimKey> keys;  // in time order
};

// Ties up to three curves to one property of one node on one layer.
struct FbxAnimCurveNode {
    int64_t id = 0;
    std::string name;             // "T", "R", "S"
    int node = -1;
    std::string property;         // "Lcl Translation", ...
    int layer = -1;
    int curves[3] = {-1, -1, -1}; // components X, Y, Z
    double defaults[3] = {0.0, 0.0, 0.0};
};

// An animation layer: the curve nodes animated on it.
struct FbxAnimLayer {
    int64_t id = 0;
    std::string name;
    std::vector<int> curveNodes;
};

// An animation stack ("take"): its layers and time span.
struct FbxAnimStack {
    int64_t id = 0;
    std::string name;
    std::vector<int> layers;
    int64_t start = 0, stop = 0;  // ticks
};

// A whole scene; node 0 is the root.
struct FbxScene {
    std::string name;
    std::string comment;          // the document info's "Comment"
    std::vector<FbxNode> nodes = std::vector<FbxNode>(1);  // node 0: the root
    std::vector<FbxMesh> meshes;
    std::vector<FbxMaterial> materials;
    std::vector<FbxTexture> textures;
    std::vector<FbxLight> lights;
    std::vector<FbxCamera> cameras;
    std::vector<FbxAnimStack> animStacks;
    std::vector<FbxAnimLayer> animLayers;
    std::vector<FbxAnimCurveNode> curveNodes;
    std::vector<FbxAnimCurve> curves;
};

// --- Nodes
// The node's mesh, light or camera, or null when its default attribute is of another kind.
const FbxMesh* fbxNodeMesh(const FbxScene& scene, const FbxNode& node);
const FbxLight* fbxNodeLight(const FbxScene& scene, const FbxNode& node);
const FbxCamera* fbxNodeCamera(const FbxScene& scene, const FbxNode& node);
// The last direct child of the node with exactly this name, or -1.
int fbxFindChild(const FbxScene& scene, int node, std::string_view name);
// A property of a list by name, or null.
const FbxProperty* fbxFindProperty(const std::vector<FbxProperty>& properties, std::string_view name);

// --- Meshes
int fbxPolygonCount(const FbxMesh& mesh);
int fbxPolygonSize(const FbxMesh& mesh, int polygon);
bool fbxIsTriangleMesh(const FbxMesh& mesh);
// Control-point index of corner k of the polygon (-1 when out of range).
int fbxPolygonVertex(const FbxMesh& mesh, int polygon, int corner);
// The direct array entry at position as four doubles (missing components 0, w 1 for normals).
void fbxDirectAt(const FbxLayerElement& element, int position, double out[4]);
// The index array entry at position (-1 when out of range).
int fbxIndexAt(const FbxLayerElement& element, int position);

// --- Materials
// Whether the material has a channel of this name: a property of its shading model, a stored
// property, or a channel that has a texture connected.
bool fbxMaterialHasChannel(const FbxMaterial& material, std::string_view channel);
// Indices of the textures connected to the channel, in connection order.
std::vector<int> fbxChannelTextures(const FbxMaterial& material, std::string_view channel);

// --- Animation
// The curve of component (0 X, 1 Y, 2 Z) of the node's property on the layer, or null.
const FbxAnimCurve* fbxNodeCurve(const FbxScene& scene, int layer, int node, std::string_view property,
                                 int component);
double fbxKeyTimeSeconds(const FbxAnimCurve& curve, int key);
// Interpolation code of the key: 2 constant, 4 linear, 8 cubic.
int fbxKeyInterpolation(const FbxAnimCurve& curve, int key);
// Right derivative of the key in value per second: the stored slope for user and break tangents,
// computed from the neighbours for automatic and TCB tangents, the slope to the next key for
// linear keys and 0 for constant keys.
double fbxKeyRightDerivative(const FbxAnimCurve& curve, int key);
