#pragma once
// Building an FBX scene in code and saving it as binary FBX 7.4 (the content generator's writer).
//
//   FbxScene scene;
//   scene.comment = "made by the generator";
//   int box = fbxAddNode(scene, "box");                       // child of the root (node 0)
//   FbxMesh& mesh = scene.meshes[fbxAddMesh(scene, box)];
//   mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
//   fbxAddPolygon(mesh, {0, 1, 2});
//   FbxLayerElement& uv = fbxAddUvSet(mesh, "map1");          // by polygon vertex, index to direct
//   uv.direct = {0, 0, 1, 0, 0, 1};  uv.index = {0, 1, 2};
//   FbxLayerElement& n = fbxAddNormalSet(mesh);                // by polygon vertex, direct
//   n.direct = {0, 0, 1, 0, 0, 1, 0, 0, 1};
//   fbxAddMaterialSet(mesh);                                   // all same: material 0
//   int mat = fbxAddMaterial(scene, box, "wall");
//   fbxAddFileTexture(scene, mat, "DiffuseColor", "textures/wall.jpg");
//   int layer = fbxAddAnimStack(scene, "Take 001");           // one stack with one layer
//   int tx = fbxAddCurve(scene, layer, box, "Lcl Translation", 0);
//   fbxAddKey(scene, tx, 0.0, 0.0f, kFbxInterpCubic, 1.0f);   // seconds, value, interpolation, slopes
//   int sun = fbxAddNode(scene, "sun");
//   fbxAddLight(scene, sun, 1, {1, 1, 1}, 100.0);
//   std::string error;
//   if (!fbxSaveScene(scene, "scenes/test.fbx", error)) ...
//
// Indices returned stay valid; references into a mesh's layer elements are valid until the next
// element of that kind is added. Every other field (node transforms, extra properties, key tangent
// flags) is set directly on the structs. Object ids are assigned when saving.

#include "scene/fbx/FbxRecord.h"
#include "scene/fbx/FbxScene.h"

#include <initializer_list>
#include <string>
#include <string_view>

// Adds a node under the parent (0: the root) and returns its index.
int fbxAddNode(FbxScene& scene, std::string_view name, int parent = 0);
// Gives the node a new mesh as its default attribute; returns the mesh index.
int fbxAddMesh(FbxScene& scene, int node);
// Appends one polygon given by control-point indices.
void fbxAddPolygon(FbxMesh& mesh, std::initializer_list<int32_t> corners);
void fbxAddPolygon(FbxMesh& mesh, const std::vector<int32_t>& corners);
// Appends a UV set (2 doubles an entry), a normal set (3) or a material set (indices only).
FbxLayerElement& fbxAddUvSet(FbxMesh& mesh, std::string_view name, int mapping = kFbxMapByPolygonVertex,
                             int reference = kFbxRefIndexToDirect);
FbxLayerElement& fbxAddNormalSet(FbxMesh& mesh, int mapping = kFbxMapByPolygonVertex, int reference = kFbxRefDirect);
FbxLayerElement& fbxAddMaterialSet(FbxMesh& mesh, int mapping = kFbxMapAllSame);
// Adds a material ("phong" or "lambert") to the node's material list; returns its index.
int fbxAddMaterial(FbxScene& scene, int node, std::string_view name, std::string_view shadingModel = "phong");
// Adds a file texture connected to the material's channel (e.g. "DiffuseColor"); returns its index.
int fbxAddFileTexture(FbxScene& scene, int material, std::string_view channel, std::string_view fileName);
// Gives the node a light: type 0 point, 1 directional, 2 spot; colour; intensity (100 = 1.0).
int fbxAddLight(FbxScene& scene, int node, int lightType, FbxDouble3 color, double intensity);
// Gives the node a camera with the vertical field of view in degrees.
int fbxAddCamera(FbxScene& scene, int node, double fieldOfView = 40.0, double nearPlane = 0.1, double farPlane = 1000.0);
// Adds an animation stack with one layer "BaseLayer"; returns the layer's index.
int fbxAddAnimStack(FbxScene& scene, std::string_view name);
// The curve of component (0 X, 1 Y, 2 Z) of the node's property ("Lcl Translation", "Lcl Rotation",
// "Lcl Scaling") on the layer, made on first request; returns its index.
int fbxAddCurve(FbxScene& scene, int layer, int node, std::string_view property, int component);
// Appends a key (keys must be added in time order). Cubic keys get user tangents with the given
// right slope and next-left slope (value per second); use the struct for automatic or TCB tangents.
void fbxAddKey(FbxScene& scene, int curve, double seconds, float value, int interpolation = kFbxInterpCubic,
               float rightDerivative = 0.0f, float nextLeftDerivative = 0.0f);

// The scene as an FBX node-record tree (binary 7.4 layout).
FbxRecord fbxSceneToRecords(const FbxScene& scene);
// Saves the scene as binary FBX 7.4; false with a reason when the file cannot be written.
bool fbxSaveScene(const FbxScene& scene, const std::string& path, std::string& error);
