#pragma once
// A triangle mesh built from one FBX mesh node and drawn with any shader linked to it.
//
// Loading (Mesh::loadFromFbx) de-indexes the node into flat float arrays with one vertex per
// triangle corner (corner 3i + k is corner k of triangle i) for each requested attribute, builds
// the adjacency index buffer and bounding box on request, splits the triangles into draw ranges by
// material, fills the materials, loads the animation curves of the node (or of its numbered
// instances) and reads the mesh's material file. Linking a shader (linkShader) interleaves exactly
// the attributes that shader reads into a static vertex buffer of its own; drawing (draw) sends the
// per-mesh uniform values stored on the mesh, the material parameters and the samplers.
//
// The mesh owns its arrays and materials; its GL buffers live to the end of the process. It is
// loaded once and destroyed at exit, when it writes its material file.

#include "render/VectorMath.h"
#include "scene/AnimCurve.h"
#include "scene/Material.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FbxScene;
struct TwBar;
class Shader;

// The codes a part lists when it loads a mesh; any other code does nothing.
enum MeshRequest {
    RequestPosition = 0,        // position attribute (3 floats)
    RequestUV0 = 1,             // UV0 attribute (2 floats)
    RequestNormal = 2,          // normal attribute (3 floats)
    RequestDiffuseTexture = 4,  // load each material's diffuse texture
    RequestAdjacency = 5,       // build the adjacency index buffer
    RequestBounds = 6,          // build the bounding box and centre; position must come first
    RequestLightmap = 8,        // lightmap UV attribute and each material's emissive texture
};

// One de-indexed attribute array.
struct MeshAttribute {
    int type;                // VertexAttributeType: 0 position, 1 UV0, 5 normal, 6 lightmap UV
    int components;          // floats per corner
    int count;               // corners: 3 x triangle count
    std::vector<float> data; // count x components floats
};

// A draw range of triangles sharing one material.
struct MeshPart {
    int firstTriangle;
    int endTriangle;    // exclusive
    int materialIndex;  // into Mesh::materials
};

// The interleaved vertex buffer made for one linked shader.
struct MeshVertexBuffer {
    uint32_t buffer;  // GL buffer
    int offset;       // always 0
    int stride;       // bytes per vertex
};

// A per-mesh uniform value, stored under hashString(name).
struct UniformValue {
    std::string name;
    int type;         // 0 float, 1 vec3, 2 vec4, 3 mat3, 4 mat4
    float data[16];
};

// An axis-aligned box.
struct Aabb {
    Vec3 min;
    Vec3 max;

    // Widens the box to hold the point (a component moves only when the point is strictly beyond).
    static void expand(Aabb& box, const Vec3& point);
};

class Mesh {
public:
    std::string name;                            // node name, "_(1)" appended when instanced
    int triangleCount = 0;
    std::vector<int> requested;                  // the caller's MeshRequest list
    std::vector<MeshVertexBuffer> vertexBuffers; // one per linked shader
    std::vector<Shader*> linkedShaders;          // in linking order
    std::vector<MeshAttribute> attributes;       // in request order
    std::vector<MeshPart> parts;                 // draw ranges by material
    unsigned int selectedMaterial = 0;           // the tweak bar's "Material no."
    unsigned int shownMaterial = 777;            // material on the tweak bar; 777: none yet
    std::vector<Material> materials;             // one per material of the node
    std::vector<AnimCurveSet> instances;         // curve sets; set 0 drives modelMatrix
    int axisMode = 1;                            // 0 when the scene's comment contains "Lightwave"
    Aabb bounds{};                               // on request
    Vec3 centre{};                               // on request
    std::map<uint32_t, UniformValue> uniforms;   // per-mesh uniform values by hashString(name)
    uint32_t adjacencyBuffer = 0;                // GL element buffer, 6 indices a triangle; on request
    bool materialsRead = false;                  // loading got as far as reading the material file
    bool materialFileLeftAlone = false;          // unreadable, or behind a link not followed: not saved

    Mesh() = default;
    // Writes the material file, unless a fatal error stopped loading before the file was read.
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Loads the node name from the scene; "null" for parent or parentTwo means none. The node is
    // a child of the root, of parent, or of parent under parentTwo. With instanceCount n >= 1 the
    // geometry comes from name + "_(1)" and curve set i from name + "_(" + (i + 1) + ")".
    void loadFromFbx(FbxScene* scene, const std::string& nodeName, int instanceCount, const std::string& parent,
                     const std::string& parentTwo, const std::vector<int>& requestList);

    // Reads "materials/" + name + ".material" into the materials; a missing file changes nothing,
    // one that is there but cannot be read is named in the log and marked not to be written.
    void loadMaterials();
    // Writes every material to "materials/" + name + ".material"; failures are silent. A mesh
    // without a name, or whose file could not be read, writes nothing.
    void saveMaterials() const;
    // Shows the selected material's parameters on the bar, swapping them when the selection changed.
    void updateTweakBar(TwBar* bar);

    // Builds the interleaved vertex buffer for the shader's attributes.
    void linkShader(Shader* shader);
    // Draws every range with the linked shader that has the given shader's program.
    void draw(const Shader& shader);

    // Per-mesh uniform values sent by draw to shaders that declare them.
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformMat3(const std::string& uniformName, const Mat3& m);
    void setUniformMat4(const std::string& uniformName, const Mat4& m);
    // Stores the per-mesh matrix set of model m, view v and projection p: "mMat", "vMat", "pMat",
    // "mvMat" = v x m, "mvpMat" = (p x v) x m and "nMat" = transpose(inverse(upper 3x3 of v x m)).
    void setMatrixSet(const Mat4& m, const Mat4& v, const Mat4& p);

    // The model matrix of curve set 0 at t seconds; correct selects the fixed upright orientation
    // of axis mode 1, unitScale drops the scale channels in axis mode 0.
    Mat4 modelMatrix(float t, bool correct, bool unitScale) const;
};
