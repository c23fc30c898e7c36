#pragma once
// Building the show's scenes: triangle meshes assembled from primitives, welded by position into
// FBX control points when written, with their materials, and smooth animation curves for nodes.
// The FbxScene owns what is added to it; a MeshBuilder is a scratch list of triangles.

#include "scene/fbx/FbxScene.h"

#include <string>
#include <vector>

struct Vec2 {
    float u = 0.0f, v = 0.0f;
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
Vec3 normalize(Vec3 a);
Vec3 cross(Vec3 a, Vec3 b);

// One corner of a triangle with its own normal and texture coordinates (hard edges keep the
// shared control point; only the per-corner data differ). Both UV sets count v from the image's
// bottom row, as modelling tools write them.
struct Corner {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Vec2 lightmapUv;
};

// A 3x3 linear map and a translation, applied to positions (normals take the linear part).
struct Xform {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec3 t;
};

Xform translate(Vec3 t);
Xform rotateX(float degrees);
Xform rotateY(float degrees);
Xform rotateZ(float degrees);
Xform scaled(Vec3 s);
// a after b: (a * b)(p) = a(b(p)).
Xform operator*(const Xform& a, const Xform& b);
Vec3 apply(const Xform& x, Vec3 p);
Vec3 applyLinear(const Xform& x, Vec3 v);

struct MeshBuilder {
    std::vector<Corner> corners;        // three per triangle, counter-clockwise seen from outside
    std::vector<int> triangleMaterial;  // one per triangle: index into the node's materials

    void triangle(const Corner& a, const Corner& b, const Corner& c, int material = 0);
    // Two triangles a-b-c, a-c-d.
    void quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d, int material = 0);
    // Adds another builder's triangles, transformed; material indices are offset by materialBase.
    void append(const MeshBuilder& other, const Xform& x, int materialBase = 0);
    // Sets every corner's lightmap coordinates from a function of its position and normal.
    template <typename F>
    void mapLightmap(F f)
    {
        for (Corner& c : corners)
            c.lightmapUv = f(c.position, c.normal);
    }
};

// Primitives in local coordinates. UVs: boxes map each face by its own axes over `uvScale`
// units; round shapes map the angle to u and the height to v.
MeshBuilder box(Vec3 min, Vec3 max, float uvScale);
MeshBuilder cylinder(float radius, float height, int segments, bool caps);  // along +y from y = 0
MeshBuilder cone(float radius, float height, int segments);                // along +y, apex at top
MeshBuilder sphere(float radius, int rings, int segments);
MeshBuilder torus(float radius, float tube, int segments, int sides);      // in the xy plane
// A flat plane in xz at y = 0, divided into cells, facing +y; uv = position / uvScale.
MeshBuilder grid(float minX, float minZ, float maxX, float maxZ, int cellsX, int cellsZ, float uvScale);

// A material of a mesh node: file textures by path relative to the run folder, "" for none.
struct MaterialSpec {
    std::string name;
    std::string diffuseTexture;   // e.g. "textures/paper.jpg"
    std::string lightmapTexture;  // e.g. "textures/lightmaps/city_windows.exr"
    Vec3 diffuseColor{0.8f, 0.8f, 0.8f};
};

// Adds a mesh node under parent: control points welded by position, UV set "map1" (and
// "UVChannel_4" when withLightmap), normals by polygon vertex, one material layer. Returns the
// node index; fails the generator (exit) when the mesh is empty or too large to index.
int addMeshNode(FbxScene& scene, const std::string& name, const MeshBuilder& mesh,
                const std::vector<MaterialSpec>& materials, bool withLightmap, int parent = 0);

// A key of a smooth curve: time in seconds, value.
struct Key {
    double t;
    float v;
};

// Adds a cubic curve through the keys (times strictly ascending) with monotone slopes, flat at
// both ends, on one component (0 X, 1 Y, 2 Z) of "Lcl Translation", "Lcl Rotation" or "Lcl Scaling".
void animate(FbxScene& scene, int layer, int node, const char* property, int component, const std::vector<Key>& keys);

// A camera pose on a path: the time, where it is and what it looks at.
struct CameraPose {
    double t;
    Vec3 eye;
    Vec3 target;
};

// Animates a camera node of a scene in axis mode 0 (y up, looking down -z at zero rotation):
// translation from the eyes, rotation X (pitch) and Y (yaw) towards the targets.
void animateCamera(FbxScene& scene, int layer, int node, const std::vector<CameraPose>& poses);

// Adds a directional light node with a constant colour and intensity and a turning direction.
int addLightNode(FbxScene& scene, int layer, Vec3 colour, double intensity, const std::vector<Key>& rx,
                 const std::vector<Key>& ry);

// Saves the scene; false after printing the reason.
bool saveScene(const FbxScene& scene, const std::string& path);
