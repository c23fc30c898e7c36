// Mesh::loadFromFbx: one FBX mesh node into de-indexed attribute arrays, draw ranges, materials
// and curve sets.
#include "scene/Mesh.h"

#include "core/Log.h"
#include "scene/Adjacency.h"
#include "scene/NodeAnimation.h"
#include "scene/NodeTransform.h"
#include "scene/fbx/FbxScene.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

// The name callers pass for parent or parentTwo when there is none.
const std::string kNone = "null";

// Reads UV sets corner by corner with the zero fallback: a corner whose (u, v) is exactly (0, 0)
// looks for the first set, among the first ones, with a u other than 0, and the set it ends on
// stays current for the corners after it.
struct UvReader {
    const FbxMesh& mesh;
    const std::string& meshName;
    int materialCount;  // the fallback looks at sets below this and below the set count
    size_t current;     // the set corners are read from

    // Example: if the current set gives (0, 0) for a corner and set 1 gives (0.5, 0), the corner
    // takes set 1's value and later corners read set 1 first. If no set in range has a u other
    // than 0, the last set looked at becomes current and its value is kept.
    void readCorner(int corner, float out[2])
    {
        double uv[4];
        read(current, corner, uv);
        if (uv[0] == 0.0 && uv[1] == 0.0) {
            // With materialCount 0 the loop never runs, and the (0, 0) from the current set stays.
            for (size_t m = 0; static_cast<int>(m) < materialCount && m < mesh.uvSets.size(); ++m) {
                current = m;
                read(m, corner, uv);
                if (uv[0] != 0.0)
                    break;
            }
        }
        out[0] = static_cast<float>(uv[0]);
        // V is stored negated, so a v of 0.25 becomes -0.25.
        out[1] = static_cast<float>(-uv[1]);
    }

    // The set's direct entry at the position its index array gives for the corner; a set stored
    // without an index array is read directly by corner.
    void read(size_t set, int corner, double uv[4]) const
    {
        const FbxLayerElement& element = mesh.uvSets[set];
        int position = corner;
        // Corners past the end of a shorter index array get position -1.
        if (!element.index.empty())
            position = corner < static_cast<int>(element.index.size()) ? element.index[static_cast<size_t>(corner)] : -1;
        // A set declaring 0 or fewer components is read as 2. An entry needs components values
        // from position * components; for example, position 4 with 2 components needs at least 10
        // direct values.
        const size_t components = element.components > 0 ? static_cast<size_t>(element.components) : 2;
        if (position < 0 || (static_cast<size_t>(position) + 1) * components > element.direct.size())
            errorLog << "scene: mesh " << meshName << ": UV set \"" << element.name << "\" has no entry for corner "
                     << corner << std::endl;
        fbxDirectAt(element, position, uv);
    }
};

MeshAttribute emptyAttribute(int type, int components, int triangleCount)
{
    // count is three corners a triangle, and data holds count x components floats, zeroed by
    // resize; 10 triangles of UVs give 60 floats.
    MeshAttribute attribute{type, components, 3 * triangleCount, {}};
    attribute.data.resize(static_cast<size_t>(attribute.count) * static_cast<size_t>(components));
    return attribute;
}

struct LoadContext {
    const FbxNode& node;
    const FbxMesh& fbxMesh;
    const std::string& baseName;  // the name without the instance suffix
};

MeshAttribute buildPositions(const LoadContext& c, int triangleCount)
{
    MeshAttribute attribute = emptyAttribute(0, 3, triangleCount);
    for (int i = 0; i < triangleCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Each corner copies its control point, so a point shared by several triangles is
            // duplicated once per corner.
            const int point = fbxPolygonVertex(c.fbxMesh, i, k);
            if (point < 0 || point >= static_cast<int>(c.fbxMesh.controlPoints.size()))
                errorLog << "scene: mesh " << c.baseName << ": triangle " << i << " uses control point " << point
                         << " of " << c.fbxMesh.controlPoints.size() << std::endl;
            const FbxDouble3& p = c.fbxMesh.controlPoints[static_cast<size_t>(point)];
            // Corner 3i + k starts at float 3 * (3i + k); triangle 2, corner 1 is corner 7 and
            // starts at float 21.
            float* out = &attribute.data[static_cast<size_t>(3 * i + k) * 3];
            out[0] = static_cast<float>(p.x);
            out[1] = static_cast<float>(p.y);
            out[2] = static_cast<float>(p.z);
        }
    }
    return attribute;
}

MeshAttribute buildUvs(const LoadContext& c, int triangleCount, int type, size_t set)
{
    MeshAttribute attribute = emptyAttribute(type, 2, triangleCount);
    // One reader serves every corner, so a fallback set chosen at one corner stays current for the
    // following corners.
    UvReader reader{c.fbxMesh, c.baseName, static_cast<int>(c.node.materials.size()), set};
    for (int j = 0; j < attribute.count; ++j)
        reader.readCorner(j, &attribute.data[static_cast<size_t>(j) * 2]);
    return attribute;
}

MeshAttribute buildUv0(const LoadContext& c, int triangleCount)
{
    if (c.fbxMesh.uvSets.empty())
        errorLog << c.baseName << "doesn't contain UV0" << std::endl;
    // UV0 is set 0 and must be mapped by polygon vertex, one entry per corner.
    if (c.fbxMesh.uvSets[0].mappingMode != kFbxMapByPolygonVertex)
        errorLog << c.baseName << "has UV0 mapped using unsupported mapping mode" << std::endl;
    return buildUvs(c, triangleCount, 1, 0);
}

MeshAttribute buildLightmapUvs(const LoadContext& c, int triangleCount)
{
    const auto& sets = c.fbxMesh.uvSets;
    const auto found = std::find_if(sets.begin(), sets.end(), [](const FbxLayerElement& set) {
        // Either name matches, and the first matching set in set order is used.
        return set.name == "UVChannel_4" || set.name == "UVChannel_4_2";
    });
    if (found == sets.end())
        errorLog << "Lightmap not found!" << std::endl;
    if (found->mappingMode != kFbxMapByPolygonVertex)
        errorLog << c.baseName << "has Lightmap mapped using unsupported mapping mode" << std::endl;
    return buildUvs(c, triangleCount, 6, static_cast<size_t>(found - sets.begin()));
}

MeshAttribute buildNormals(const LoadContext& c, int triangleCount)
{
    const auto& sets = c.fbxMesh.normalSets;
    if (sets.size() != 1)
        errorLog << "Unsupported normal count: " << sets.size();
    if (sets.empty())
        errorLog << c.baseName << "doesn't contain NORMAL" << std::endl;
    const FbxLayerElement& set = sets[0];
    // Normals must be mapped by polygon vertex and stored directly, so the normal of corner j is
    // direct entry j with no index array.
    if (set.mappingMode != kFbxMapByPolygonVertex || set.referenceMode != kFbxRefDirect)
        errorLog << c.baseName << "has NORMAL mapped using unsupported mapping mode" << std::endl;
    MeshAttribute attribute = emptyAttribute(5, 3, triangleCount);
    // A set declaring 0 or fewer components is read with a stride of 3.
    const int stride = set.components > 0 ? set.components : 3;
    if (set.direct.size() < static_cast<size_t>(attribute.count) * static_cast<size_t>(stride))
        errorLog << "scene: mesh " << c.baseName << ": " << set.direct.size() / static_cast<size_t>(stride)
                 << " normals for " << attribute.count << " corners" << std::endl;
    for (int j = 0; j < attribute.count; ++j) {
        double n[4];
        fbxDirectAt(set, j, n);
        float* out = &attribute.data[static_cast<size_t>(j) * 3];
        out[0] = static_cast<float>(n[0]);
        out[1] = static_cast<float>(n[1]);
        out[2] = static_cast<float>(n[2]);
    }
    return attribute;
}

uint32_t buildAdjacencyBuffer(const LoadContext& c, int triangleCount)
{
    // points holds the control point of each corner in corner order 3i + k, the input
    // buildAdjacencyIndices takes.
    std::vector<int> points(static_cast<size_t>(triangleCount) * 3);
    for (int i = 0; i < triangleCount; ++i)
        for (int k = 0; k < 3; ++k)
            points[static_cast<size_t>(3 * i + k)] = fbxPolygonVertex(c.fbxMesh, i, k);
    const std::vector<uint32_t> indices = buildAdjacencyIndices(triangleCount, points.data());
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return buffer;
}

std::vector<MeshPart> buildParts(const LoadContext& c, int triangleCount)
{
    const auto& sets = c.fbxMesh.materialSets;
    if (sets.size() != 1)
        errorLog << c.baseName << "contains strange element material count! " << std::endl;
    const FbxLayerElement& set = sets[0];
    // Starts with one range at triangle 0 for material 0; in the all-same mode that range is
    // stretched over every triangle.
    std::vector<MeshPart> parts{{0, 0, 0}};
    if (set.mappingMode == kFbxMapAllSame) {
        parts.back().endTriangle = triangleCount;
    } else if (set.mappingMode == kFbxMapByPolygon) {
        // Every change of material starts a range, even back to one used before; a first
        // polygon of another material than 0 leaves an empty first range.
        int previous = 0;
        const int length = static_cast<int>(set.index.size());
        // Example: indices [0, 0, 1, 1, 0] give the ranges [0, 2) material 0, [2, 4) material 1
        // and [4, 5) material 0.
        for (int i = 0; i < length; ++i) {
            const int x = set.index[static_cast<size_t>(i)];
            if (x != previous) {
                parts.back().endTriangle = i;
                parts.back().materialIndex = previous;
                parts.push_back({i, i, x});
                previous = x;
            }
        }
        // The last range ends at the index count rather than at triangleCount; a longer index list
        // is only reported.
        parts.back().endTriangle = length;
        parts.back().materialIndex = length > 0 ? set.index.back() : 0;
        if (length > triangleCount)
            errorLog << "scene: mesh " << c.baseName << ": " << length << " material indices for " << triangleCount
                     << " triangles" << std::endl;
    } else {
        errorLog << "Unsupported material element mapping mode" << std::endl;
    }
    return parts;
}

}  // namespace

void Mesh::loadFromFbx(FbxScene* scene, const std::string& nodeName, int instanceCount, const std::string& parent,
                       const std::string& parentTwo, const std::vector<int>& requestList)
{
    // The axis mode comes from the scene's comment and later steers modelMatrix.
    axisMode = axisModeFromComment(scene->comment);
    name = nodeName;
    // For an instanced mesh, name carries the "_(1)" suffix, and the material file and the
    // materials are named after it.
    if (instanceCount >= 1)
        name += "_(1)";
    requested = requestList;
    // 777 marks no material as shown, so the next updateTweakBar loads the selected material onto
    // the bar.
    selectedMaterial = 0;
    shownMaterial = 777;

    int node = -1;
    // parentTwo takes precedence: the node is looked up under parent, which is looked up under
    // parentTwo, which is a child of node 0.
    if (parentTwo != kNone) {
        const int grandparent = fbxFindChild(*scene, 0, parentTwo);
        if (grandparent < 0)
            errorLog << "Parent Two:" << parentTwo << " not found in scene " << std::endl;
        const int parentNode = fbxFindChild(*scene, grandparent, parent);
        if (parentNode < 0)
            errorLog << "Parent:" << parent << " not found in scene " << std::endl;
        node = fbxFindChild(*scene, parentNode, nodeName);
        if (node < 0)
            errorLog << "Mesh:" << nodeName << " not found in scene " << std::endl;
    } else if (parent != kNone) {
        const int parentNode = fbxFindChild(*scene, 0, parent);
        if (parentNode < 0)
            errorLog << "Parent:" << parent << " not found in scene " << std::endl;
        node = fbxFindChild(*scene, parentNode, nodeName);
        if (node < 0)
            errorLog << "Mesh:" << nodeName << " not found in scene " << std::endl;
    } else {
        // Only this branch looks up name with its instance suffix; the parent branches look up
        // nodeName as given.
        node = fbxFindChild(*scene, 0, name);
        if (node < 0)
            errorLog << nodeName << " not found in scene " << std::endl;
    }
    const FbxNode& fbxNode = scene->nodes[static_cast<size_t>(node)];
    const FbxMesh* fbxMesh = fbxNodeMesh(*scene, fbxNode);
    if (!fbxMesh)
        errorLog << "scene: node " << fbxNode.name << " holds no mesh" << std::endl;
    // baseName is nodeName without the suffix and is used in the log messages.
    const LoadContext context{fbxNode, *fbxMesh, nodeName};

    triangleCount = fbxPolygonCount(*fbxMesh);
    if (!fbxIsTriangleMesh(*fbxMesh))
        errorLog << nodeName << " contains polygons with more than 3 vertices" << std::endl;
    infoLog << "Loading mesh \"" << nodeName << "\" containing " << triangleCount << " triangles" << std::endl;
    if (instanceCount >= 1)
        infoLog << "Instancing enabled" << std::endl;

    infoLog << "Loaded attributes:";
    // Attributes are built in request order, so attributes[k] follows the k-th attribute code in
    // the list. Other codes are skipped in this pass.
    for (int code : requested) {
        switch (code) {
        case RequestPosition:
            attributes.push_back(buildPositions(context, triangleCount));
            infoLog << " POS ";
            break;
        case RequestUV0:
            attributes.push_back(buildUv0(context, triangleCount));
            infoLog << " UV0 ";
            break;
        case RequestNormal:
            attributes.push_back(buildNormals(context, triangleCount));
            infoLog << " NORMAL ";
            break;
        case RequestLightmap:
            attributes.push_back(buildLightmapUvs(context, triangleCount));
            break;
        default:
            break;
        }
    }
    infoLog << std::endl;

    infoLog << "Generated data:";
    // A second pass runs after every attribute exists, so the bounds read finished positions
    // wherever code 6 sits in the list.
    for (int code : requested) {
        if (code == RequestAdjacency) {
            for (int i = 0; i < triangleCount; ++i)
                for (int k = 0; k < 3; ++k)
                    if (fbxPolygonVertex(*fbxMesh, i, k) < 0)
                        errorLog << "scene: mesh " << nodeName << ": triangle " << i << " has a bad corner" << std::endl;
            adjacencyBuffer = buildAdjacencyBuffer(context, triangleCount);
            infoLog << " ADJ_IBO ";
        } else if (code == RequestBounds) {
            if (attributes.empty() || attributes[0].type != 0)
                errorLog << "scene: mesh " << nodeName << ": the bounding box needs the position attribute first"
                         << std::endl;
            // min starts at 9999 and max at -9999, so the first point moves both ends of each
            // axis.
            bounds = {{9999.0f, 9999.0f, 9999.0f}, {-9999.0f, -9999.0f, -9999.0f}};
            const MeshAttribute& positions = attributes[0];
            for (int j = 0; j < positions.count; ++j) {
                const float* p = &positions.data[static_cast<size_t>(j) * 3];
                Aabb::expand(bounds, {p[0], p[1], p[2]});
            }
            // The centre is the midpoint of each axis; x from -2 to 4 gives 1.
            centre = {(bounds.max.x + bounds.min.x) * 0.5f, (bounds.max.y + bounds.min.y) * 0.5f,
                      (bounds.max.z + bounds.min.z) * 0.5f};
            infoLog << " AABB ";
        }
    }
    infoLog << std::endl;

    parts = buildParts(context, triangleCount);

    // There is one material per material slot of the node, and a range's materialIndex refers to
    // these slots. The scene index stored in each slot picks the scene material it is loaded from.
    materials.resize(fbxNode.materials.size());
    for (size_t m = 0; m < fbxNode.materials.size(); ++m) {
        const int index = fbxNode.materials[m];
        if (index < 0 || index >= static_cast<int>(scene->materials.size()))
            errorLog << "scene: mesh " << nodeName << ": material " << index << " not in the scene" << std::endl;
        // The request list is passed on to each material; the attribute loop above ignores
        // RequestDiffuseTexture.
        materials[m].loadFromFbx(*scene, scene->materials[static_cast<size_t>(index)], name, requested);
    }

    if (instanceCount == 0) {
        instances.resize(1);
        // A single curve set comes from nodeName; the node found is passed along only when a
        // parent was named, and -1 otherwise.
        loadNodeAnimation(scene, instances[0], nodeName, 1.0f, parent != kNone ? node : -1);
    } else {
        instances.resize(static_cast<size_t>(instanceCount));
        // Set i comes from nodeName + "_(" + (i + 1) + ")", so three instances read _(1), _(2) and
        // _(3), each with no parent node.
        for (int i = 0; i < instanceCount; ++i)
            loadNodeAnimation(scene, instances[static_cast<size_t>(i)], nodeName + "_(" + std::to_string(i + 1) + ")",
                              1.0f, -1);
    }

    // Values read from the file replace the ones loaded from the scene. materialsRead is set only
    // after the file is read, so the destructor writes the file only for meshes that got this far.
    loadMaterials();
    materialsRead = true;
}
