/*
 * Builds the show's scene content: small vector and affine-transform maths, primitive meshes (box,
 * cylinder, cone, sphere, torus, grid) collected as flat triangle lists in a MeshBuilder, and the
 * writers that turn those lists and camera or light paths into FbxScene nodes, meshes, materials
 * and curves. addMeshNode welds corners that share an exact position into one control point, while
 * UVs and normals stay per corner, so hard edges and UV seams survive. The animation writers need
 * a layer index and a node index already created in the same scene. Bad input stops the program
 * through fail; saveScene instead reports and returns false.
 */
#include "tools/content/SceneKit.h"

#include "scene/fbx/FbxSceneBuild.h"
#include "tools/content/FileOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

namespace {

constexpr float kPi = 3.14159265358979f;

float radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

// Both UV sets start equal; mapLightmap can later overwrite lightmapUv.
Corner corner(Vec3 p, Vec3 n, Vec2 uv)
{
    return {p, n, uv, uv};
}

// Marked noreturn: every check that calls it relies on the code after it never running with bad
// data.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "content: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

Vec3 normalize(Vec3 a)
{
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // A zero-length vector yields +y instead of dividing by zero, e.g. normalize({0, 0, 0}) = (0,
    // 1, 0).
    return l > 0.0f ? a * (1.0f / l) : Vec3{0, 1, 0};
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Xform translate(Vec3 t)
{
    Xform x;
    x.t = t;
    return x;
}

// Matrices are row-major, m[3 * row + col]; rotateX(90) has c = 0 and s = 1, so (0, 1, 0) maps to
// (0, 0, 1).
Xform rotateX(float degrees)
{
    float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return {{1, 0, 0, 0, c, -s, 0, s, c}, {}};
}

Xform rotateY(float degrees)
{
    float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return {{c, 0, s, 0, 1, 0, -s, 0, c}, {}};
}

Xform rotateZ(float degrees)
{
    float c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    return {{c, -s, 0, s, c, 0, 0, 0, 1}, {}};
}

Xform scaled(Vec3 s)
{
    return {{s.x, 0, 0, 0, s.y, 0, 0, 0, s.z}, {}};
}

// The linear parts multiply as a.m * b.m, and b's translation is pushed through a, so r(p) =
// a(b(p)); e.g. translate({1, 0, 0}) * scaled({2, 2, 2}) maps (1, 0, 0) to (3, 0, 0).
Xform operator*(const Xform& a, const Xform& b)
{
    Xform r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
    r.t = apply(a, b.t);
    return r;
}

Vec3 applyLinear(const Xform& x, Vec3 p)
{
    return {x.m[0] * p.x + x.m[1] * p.y + x.m[2] * p.z, x.m[3] * p.x + x.m[4] * p.y + x.m[5] * p.z,
            x.m[6] * p.x + x.m[7] * p.y + x.m[8] * p.z};
}

Vec3 apply(const Xform& x, Vec3 p)
{
    return applyLinear(x, p) + x.t;
}

// Triangle t owns corners 3t to 3t + 2 and triangleMaterial[t]; addMeshNode reads both lists in
// this lockstep.
void MeshBuilder::triangle(const Corner& a, const Corner& b, const Corner& c, int material)
{
    corners.push_back(a);
    corners.push_back(b);
    corners.push_back(c);
    triangleMaterial.push_back(material);
}

// Splitting along the a-c diagonal keeps the winding of a-b-c-d in both halves.
void MeshBuilder::quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d, int material)
{
    triangle(a, b, c, material);
    triangle(a, c, d, material);
}

void MeshBuilder::append(const MeshBuilder& other, const Xform& x, int materialBase)
{
    // Normals go through the cofactor matrix (the inverse transpose up to a positive factor).
    const float* a = x.m;
    // For a rotation this equals the matrix itself; for scaled({2, 1, 1}) it is diag(1, 2, 2), so
    // a normal (1, 1, 0) becomes (1, 2, 0) before normalizing, staying perpendicular to the
    // stretched surface.
    Xform cofactor{{a[4] * a[8] - a[5] * a[7], a[5] * a[6] - a[3] * a[8], a[3] * a[7] - a[4] * a[6],
                    a[2] * a[7] - a[1] * a[8], a[0] * a[8] - a[2] * a[6], a[1] * a[6] - a[0] * a[7],
                    a[1] * a[5] - a[2] * a[4], a[2] * a[3] - a[0] * a[5], a[0] * a[4] - a[1] * a[3]},
                   {}};
    // Each corner is copied: the position takes the full transform, the normal only the cofactor's
    // linear part, since translation must not move a direction.
    for (Corner c : other.corners) {
        c.position = apply(x, c.position);
        Vec3 n = applyLinear(cofactor, c.normal);
        c.normal = normalize(n);
        corners.push_back(c);
    }
    // Appending a two-material builder with materialBase 1 yields indices 1 and 2 here.
    for (int m : other.triangleMaterial)
        triangleMaterial.push_back(m + materialBase);
}

MeshBuilder box(Vec3 lo, Vec3 hi, float uvScale)
{
    MeshBuilder m;
    // uAxis and vAxis pick coordinates (0 x, 1 y, 2 z) for u and v, divided by uvScale; with
    // uvScale 8, a corner at x = 80 gets u = 10, so the texture repeats along the face.
    auto face = [&](Vec3 n, Vec3 a, Vec3 b, Vec3 c, Vec3 d, int uAxis, int vAxis) {
        auto uvOf = [&](Vec3 p) {
            float coords[3] = {p.x, p.y, p.z};
            return Vec2{coords[uAxis] / uvScale, coords[vAxis] / uvScale};
        };
        m.quad(corner(a, n, uvOf(a)), corner(b, n, uvOf(b)), corner(c, n, uvOf(c)), corner(d, n, uvOf(d)));
    };
    // The three digits pick lo (0) or hi (1) for x, y and z in that order.
    Vec3 p000{lo.x, lo.y, lo.z}, p100{hi.x, lo.y, lo.z}, p010{lo.x, hi.y, lo.z}, p110{hi.x, hi.y, lo.z};
    Vec3 p001{lo.x, lo.y, hi.z}, p101{hi.x, lo.y, hi.z}, p011{lo.x, hi.y, hi.z}, p111{hi.x, hi.y, hi.z};
    // Each face lists its corners counter-clockwise as seen from the side its normal points to.
    face({0, 0, 1}, p001, p101, p111, p011, 0, 1);   // front
    face({0, 0, -1}, p100, p000, p010, p110, 0, 1);  // back
    face({1, 0, 0}, p101, p100, p110, p111, 2, 1);   // right
    face({-1, 0, 0}, p000, p001, p011, p010, 2, 1);  // left
    face({0, 1, 0}, p011, p111, p110, p010, 0, 2);   // top
    face({0, -1, 0}, p000, p100, p101, p001, 0, 2);  // bottom
    return m;
}

MeshBuilder cylinder(float radius, float height, int segments, bool caps)
{
    MeshBuilder m;
    for (int i = 0; i < segments; ++i) {
        // Angles run from +z towards +x: sin gives x and cos gives z.
        float a0 = 2 * kPi * float(i) / float(segments), a1 = 2 * kPi * float(i + 1) / float(segments);
        Vec3 n0{std::sin(a0), 0, std::cos(a0)}, n1{std::sin(a1), 0, std::cos(a1)};
        // The seam shares its control points: the last column ends on the first one's positions.
        if (i + 1 == segments)
            n1 = {0, 0, 1};
        // u is not wrapped, so the last column ends at u = 1 while the first starts at u = 0; the
        // shared seam positions still weld, but their corners keep distinct UVs.
        float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
        Corner b0 = corner(n0 * radius, n0, {u0, 0}), b1 = corner(n1 * radius, n1, {u1, 0});
        Corner t0 = corner(n0 * radius + Vec3{0, height, 0}, n0, {u0, 1}), t1 = corner(n1 * radius + Vec3{0, height, 0}, n1, {u1, 1});
        m.quad(b0, b1, t1, t0);
        // Each segment adds one fan triangle to the top centre and one to the bottom centre; the
        // bottom lists its rim corners in reverse so it faces down.
        if (caps) {
            Vec3 up{0, 1, 0}, down{0, -1, 0};
            auto capUv = [](Vec3 n) { return Vec2{0.5f + 0.45f * n.x, 0.5f + 0.45f * n.z}; };
            m.triangle(corner({0, height, 0}, up, {0.5f, 0.5f}), corner(t0.position, up, capUv(n0)), corner(t1.position, up, capUv(n1)));
            m.triangle(corner({0, 0, 0}, down, {0.5f, 0.5f}), corner(b1.position, down, capUv(n1)), corner(b0.position, down, capUv(n0)));
        }
    }
    return m;
}

MeshBuilder cone(float radius, float height, int segments)
{
    MeshBuilder m;
    // The side normal leans up by radius / height: radius 1 and height 2 give direction (d, 0.5)
    // before normalizing.
    float slope = radius / height;
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * kPi * float(i) / float(segments), a1 = 2 * kPi * float(i + 1) / float(segments);
        // Forcing exactly 0 makes the last segment's end position bit-identical to the first
        // segment's start, so the exact-position welding in addMeshNode closes the seam.
        if (i + 1 == segments)
            a1 = 0.0f;
        Vec3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
        Vec3 n0 = normalize(d0 + Vec3{0, slope, 0}), n1 = normalize(d1 + Vec3{0, slope, 0});
        float u0 = float(i) / float(segments), u1 = float(i + 1) / float(segments);
        // All apex corners share one position and weld to one control point, but each keeps the
        // average of its two edge normals.
        m.triangle(corner(d0 * radius, n0, {u0, 0}), corner(d1 * radius, n1, {u1, 0}),
                   corner({0, height, 0}, normalize(n0 + n1), {0.5f * (u0 + u1), 1}));
        Vec3 down{0, -1, 0};
        m.triangle(corner({0, 0, 0}, down, {0.5f, 0.5f}), corner(d1 * radius, down, {0.5f + 0.45f * d1.x, 0.5f + 0.45f * d1.z}),
                   corner(d0 * radius, down, {0.5f + 0.45f * d0.x, 0.5f + 0.45f * d0.z}));
    }
    return m;
}

MeshBuilder sphere(float radius, int rings, int segments)
{
    MeshBuilder m;
    auto point = [&](int ring, int segment) {
        // theta runs from 0 at the +y pole to pi at the -y pole; segment % segments wraps the
        // angle, while u uses the unwrapped segment to reach 1.
        float theta = kPi * float(ring) / float(rings);
        float phi = 2 * kPi * float(segment % segments) / float(segments);
        Vec3 n{std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)};
        // sin(pi) in floats is not exactly 0, so poles are set exactly; otherwise the pole corners
        // of different segments would not weld.
        if (ring == 0 || ring == rings)
            n = {0, ring == 0 ? 1.0f : -1.0f, 0};
        return corner(n * radius, n, {float(segment) / float(segments), 1.0f - float(ring) / float(rings)});
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            Corner a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            // The first and last rings collapse one edge to a pole: at r == 0, a and d both sit on
            // the top pole, at r == rings - 1, b and c both sit on the bottom one, so one triangle
            // each is enough.
            if (r == 0)
                m.triangle(a, b, c);
            else if (r == rings - 1)
                m.triangle(a, b, d);
            else
                m.quad(a, b, c, d);
        }
    return m;
}

MeshBuilder torus(float radius, float tube, int segments, int sides)
{
    MeshBuilder m;
    auto point = [&](int i, int j) {
        // i % segments and j % sides give the closing row and column the exact positions of the
        // first, so they weld; UVs use the unwrapped i and j.
        float a = 2 * kPi * float(i % segments) / float(segments), b = 2 * kPi * float(j % sides) / float(sides);
        Vec3 centre{std::cos(a) * radius, std::sin(a) * radius, 0};
        Vec3 n{std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
        return corner(centre + n * tube, n, {float(i) / float(segments), float(j) / float(sides)});
    };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j)
            m.quad(point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1));
    return m;
}

MeshBuilder grid(float minX, float minZ, float maxX, float maxZ, int cellsX, int cellsZ, float uvScale)
{
    MeshBuilder m;
    Vec3 up{0, 1, 0};
    auto point = [&](int i, int j) {
        Vec3 p{minX + (maxX - minX) * float(i) / float(cellsX), 0, minZ + (maxZ - minZ) * float(j) / float(cellsZ)};
        // v is -z / uvScale, so v grows towards -z.
        return corner(p, up, {p.x / uvScale, -p.z / uvScale});
    };
    for (int i = 0; i < cellsX; ++i)
        for (int j = 0; j < cellsZ; ++j)
            m.quad(point(i, j + 1), point(i + 1, j + 1), point(i + 1, j), point(i, j));
    return m;
}

namespace {

// Keeps every texture coordinate away from exactly (0, 0): the mesh reader treats such a
// corner as missing and falls back to another set.
Vec2 safeUv(Vec2 uv)
{
    // E.g. (0, 0) becomes (1/8192, 1/8192); any other pair passes through unchanged.
    if (uv.u == 0.0f && uv.v == 0.0f)
        return {1.0f / 8192.0f, 1.0f / 8192.0f};
    return uv;
}

}  // namespace

int addMeshNode(FbxScene& scene, const std::string& name, const MeshBuilder& builder,
                const std::vector<MaterialSpec>& materials, bool withLightmap, int parent)
{
    if (builder.corners.empty() || materials.empty())
        fail("mesh " + name + " has no triangles or no material");
    int node = fbxAddNode(scene, name, parent);
    FbxMesh& mesh = scene.meshes[static_cast<size_t>(fbxAddMesh(scene, node))];

    // Welding compares exact floats: corners that differ only by rounding stay separate control
    // points.
    std::map<std::tuple<float, float, float>, int32_t> welded;
    std::vector<int32_t> pointOf(builder.corners.size());
    for (size_t i = 0; i < builder.corners.size(); ++i) {
        Vec3 p = builder.corners[i].position;
        // -0 and 0 are one position.
        auto key = std::make_tuple(p.x + 0.0f, p.y + 0.0f, p.z + 0.0f);
        // emplace keeps the first index for a repeated position; a new position takes the next
        // index, the current point count.
        auto [it, added] = welded.emplace(key, static_cast<int32_t>(mesh.controlPoints.size()));
        if (added)
            mesh.controlPoints.push_back({double(p.x), double(p.y), double(p.z)});
        pointOf[i] = it->second;
    }
    // The limit counts welded points: a mesh may have more corners than 65535 as long as welding
    // brings the points below it.
    if (mesh.controlPoints.size() >= 65536)
        fail("mesh " + name + " has too many control points");
    // Polygons follow the corner order three at a time, so polygon t matches triangleMaterial[t].
    for (size_t t = 0; t + 2 < builder.corners.size(); t += 3)
        fbxAddPolygon(mesh, {pointOf[t], pointOf[t + 1], pointOf[t + 2]});

    FbxLayerElement& uv = fbxAddUvSet(mesh, "map1");
    // One UV entry per corner, with an identity index, so corners welded into one point can still
    // carry different UVs.
    for (size_t i = 0; i < builder.corners.size(); ++i) {
        Vec2 c = safeUv(builder.corners[i].uv);
        uv.direct.push_back(double(c.u));
        uv.direct.push_back(double(c.v));
        uv.index.push_back(static_cast<int32_t>(i));
    }
    if (withLightmap) {
        FbxLayerElement& lm = fbxAddUvSet(mesh, "UVChannel_4");
        for (size_t i = 0; i < builder.corners.size(); ++i) {
            Vec2 c = safeUv(builder.corners[i].lightmapUv);
            lm.direct.push_back(double(c.u));
            lm.direct.push_back(double(c.v));
            lm.index.push_back(static_cast<int32_t>(i));
        }
    }
    // Normals are stored directly in corner order, one triple per polygon vertex.
    FbxLayerElement& normals = fbxAddNormalSet(mesh);
    for (const Corner& c : builder.corners) {
        normals.direct.push_back(double(c.normal.x));
        normals.direct.push_back(double(c.normal.y));
        normals.direct.push_back(double(c.normal.z));
    }
    if (materials.size() == 1) {
        fbxAddMaterialSet(mesh);
    } else {
        // With several materials, each triangle's index is clamped to the last one: with two
        // materials, index 5 becomes 1.
        FbxLayerElement& set = fbxAddMaterialSet(mesh, kFbxMapByPolygon);
        for (int m : builder.triangleMaterial)
            set.index.push_back(std::min(m, int(materials.size()) - 1));
    }
    // Materials are added in list order, which is the order triangleMaterial indices refer to.
    for (const MaterialSpec& look : materials) {
        int material = fbxAddMaterial(scene, node, look.name);
        FbxMaterial& m = scene.materials[static_cast<size_t>(material)];
        m.properties.push_back({"DiffuseColor", "Color", "", "A", {look.diffuseColor.x, look.diffuseColor.y, look.diffuseColor.z}, ""});
        m.properties.push_back({"SpecularColor", "Color", "", "A", {0.2, 0.2, 0.2}, ""});
        m.properties.push_back({"ShininessExponent", "Number", "", "A", {20.0}, ""});
        if (!look.diffuseTexture.empty())
            fbxAddFileTexture(scene, material, "DiffuseColor", look.diffuseTexture);
        if (!look.lightmapTexture.empty())
            fbxAddFileTexture(scene, material, "EmissiveColor", look.lightmapTexture);
    }
    return node;
}

void animate(FbxScene& scene, int layer, int node, const char* property, int component, const std::vector<Key>& keys)
{
    int curve = fbxAddCurve(scene, layer, node, property, component);
    size_t n = keys.size();
    // Equal or falling times stop the generator, so each segment below has a positive time span.
    for (size_t i = 1; i < n; ++i)
        if (!(keys[i].t > keys[i - 1].t))
            fail("curve of " + scene.nodes[static_cast<size_t>(node)].name + ": key times not ascending");
    // Monotone slopes: flat at the ends, at turning points and next to holds, elsewhere the
    // harmonic mean of the two secants, so no segment overshoots its keys (a card settling on
    // the floor must not dip through it).
    std::vector<float> slope(n, 0.0f);
    // Only interior keys get a slope; the ends stay 0. Keys (0, 0), (1, 2), (3, 4) give secants 2
    // and 1, so slope[1] = 2 / (1/2 + 1) ≈ 1.33; a product of 0 or below (a hold or a turn) leaves
    // the slope at 0.
    for (size_t i = 1; i + 1 < n; ++i) {
        double before = (double(keys[i].v) - double(keys[i - 1].v)) / (keys[i].t - keys[i - 1].t);
        double after = (double(keys[i + 1].v) - double(keys[i].v)) / (keys[i + 1].t - keys[i].t);
        if (before * after > 0.0)
            slope[i] = float(2.0 / (1.0 / before + 1.0 / after));
    }
    // Each key gets its own slope and the next key's slope; the last key, with no next key, gets
    // 0.
    for (size_t i = 0; i < n; ++i)
        fbxAddKey(scene, curve, keys[i].t, keys[i].v, kFbxInterpCubic, slope[i], i + 1 < n ? slope[i + 1] : 0.0f);
}

void animateCamera(FbxScene& scene, int layer, int node, const std::vector<CameraPose>& poses)
{
    std::vector<Key> tx, ty, tz, rx, ry;
    float previousYaw = 0.0f;
    for (size_t i = 0; i < poses.size(); ++i) {
        const CameraPose& p = poses[i];
        Vec3 f = normalize(p.target - p.eye);
        // Looking straight down -z gives pitch 0 and yaw 0; a target to the left, f = (-1, 0, 0),
        // gives yaw = atan2(1, 0) = 90.
        float pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f)) * 180.0f / kPi;
        float yaw = std::atan2(-f.x, -f.z) * 180.0f / kPi;
        // Turn the short way round between poses.
        if (i > 0) {
            // atan2 jumps at ±180; from a previous 170, a new -170 becomes 190, so the cubic turns
            // 20 degrees rather than 340.
            while (yaw - previousYaw > 180.0f)
                yaw -= 360.0f;
            while (yaw - previousYaw < -180.0f)
                yaw += 360.0f;
        }
        previousYaw = yaw;
        tx.push_back({p.t, p.eye.x});
        ty.push_back({p.t, p.eye.y});
        tz.push_back({p.t, p.eye.z});
        rx.push_back({p.t, pitch});
        ry.push_back({p.t, yaw});
    }
    // The base transform is set to the first pose, so at least one pose is required; rx[0] and
    // poses[0] are read unchecked.
    FbxNode& n = scene.nodes[static_cast<size_t>(node)];
    n.translation = {double(poses[0].eye.x), double(poses[0].eye.y), double(poses[0].eye.z)};
    n.rotation = {double(rx[0].v), double(ry[0].v), 0.0};
    animate(scene, layer, node, "Lcl Translation", 0, tx);
    animate(scene, layer, node, "Lcl Translation", 1, ty);
    animate(scene, layer, node, "Lcl Translation", 2, tz);
    animate(scene, layer, node, "Lcl Rotation", 0, rx);
    animate(scene, layer, node, "Lcl Rotation", 1, ry);
}

int addLightNode(FbxScene& scene, int layer, Vec3 colour, double intensity, const std::vector<Key>& rx,
                 const std::vector<Key>& ry)
{
    int node = fbxAddNode(scene, "Light");
    fbxAddLight(scene, node, 1, {double(colour.x), double(colour.y), double(colour.z)}, intensity);
    FbxNode& n = scene.nodes[static_cast<size_t>(node)];
    // The base rotation is taken from the first keys, so rx and ry must not be empty.
    n.rotation = {double(rx.front().v), double(ry.front().v), 0.0};
    animate(scene, layer, node, "Lcl Rotation", 0, rx);
    animate(scene, layer, node, "Lcl Rotation", 1, ry);
    return node;
}

bool saveScene(const FbxScene& scene, const std::string& path)
{
    // Missing parent folders are created first; a bare file name has an empty parent and skips
    // this step.
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !makeFolders(parent.string()))
        return reportFailure("cannot create folder " + parent.string());
    std::string error;
    if (!fbxSaveScene(scene, path, error))
        return reportFailure("cannot save " + path + ": " + error);
    return true;
}
