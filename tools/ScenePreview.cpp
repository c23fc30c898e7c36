// A quick look at a generated scene from one of its cameras, without the show: a small software
// rasteriser that places the meshes the way the show's scene code does (axis modes, the city's
// fixed matrices, parent chains), textures them with their diffuse maps, multiplies the baked
// lightmaps and writes a PNG. For checking framing and art; see preview-scenes.sh.
//
// Usage: tarvex_scene_preview RUN_DIR SCENE.fbx CAMERA TIME FOV OUT.png [EXTRA.fbx ...]
// EXTRA scenes are drawn too (part two's city under the cameras of scene2.fbx).

#include "scene/fbx/FbxImporter.h"
#include "tools/content/Image.h"

#include <ImfRgbaFile.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using M4 = std::array<double, 16>;  // row-major
// A plain triple used for points, Euler angles in degrees, and RGB colours.
struct V3 {
    double x, y, z;
};

M4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Row-major product a * b. Under xf the right-hand matrix acts on a point first, so mul(tr, sc)
// scales before it translates.
M4 mul(const M4& a, const M4& b)
{
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[size_t(4 * i + j)] += a[size_t(4 * i + k)] * b[size_t(4 * k + j)];
    return r;
}

// The rotations take degrees and are the standard right-handed axis rotations, written row-major.
M4 rx(double d) { double r = d * M_PI / 180, c = std::cos(r), s = std::sin(r); return {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}; }
M4 ry(double d) { double r = d * M_PI / 180, c = std::cos(r), s = std::sin(r); return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1}; }
M4 rz(double d) { double r = d * M_PI / 180, c = std::cos(r), s = std::sin(r); return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
M4 tr(V3 t) { return {1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1}; }
M4 sc(V3 s) { return {s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1}; }

// Applies m to p with homogeneous w; a w of 1 keeps the translation column. The bottom row is
// ignored, so there is no perspective divide here.
V3 xf(const M4& m, V3 p, double w = 1)
{
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * w, m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7] * w,
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11] * w};
}

// Bezier evaluation of a curve as the show converts it: control values from the right derivatives.
double evaluate(const FbxAnimCurve& c, double t)
{
    // With no keys the curve gives its default value. Times before the first key or after the last
    // clamp to that key's value.
    int n = int(c.keys.size());
    if (n == 0)
        return c.defaultValue;
    if (t <= fbxKeyTimeSeconds(c, 0))
        return c.keys[0].value;
    if (t >= fbxKeyTimeSeconds(c, n - 1))
        return c.keys[size_t(n - 1)].value;
    int e = 0;
    // A linear search for the last key at or before t. The clamps above keep e + 1 inside the key
    // list.
    while (e + 1 < n && fbxKeyTimeSeconds(c, e + 1) <= t)
        ++e;
    double t0 = fbxKeyTimeSeconds(c, e), t1 = fbxKeyTimeSeconds(c, e + 1), dt = t1 - t0;
    double v0 = c.keys[size_t(e)].value, v1 = c.keys[size_t(e + 1)].value;
    // Interpolation mode 2 returns the left key's value across the whole segment.
    if (fbxKeyInterpolation(c, e) == 2)
        return v0;
    // The control values sit a third of the segment along the right derivatives of both ends. For
    // example, v0 = 0 with slope 3 over dt = 1 gives c1 = 1.
    double c1 = v0 + fbxKeyRightDerivative(c, e) * dt / 3, c2 = v1 - fbxKeyRightDerivative(c, e + 1) * dt / 3;
    double s = (t - t0) / dt, u = 1 - s;
    return u * u * u * v0 + 3 * u * u * s * c1 + 3 * u * s * s * c2 + s * s * s * v1;
}

struct Channels {
    V3 t, r, s;
};

// Each component comes from the first animation layer's curve when that curve has keys, otherwise
// from the node's static value.
Channels channels(const FbxScene& scene, int node, double t)
{
    const FbxNode& n = scene.nodes[size_t(node)];
    auto get = [&](const char* prop, int comp, double fallback) {
        const FbxAnimCurve* c = scene.animLayers.empty() ? nullptr : fbxNodeCurve(scene, 0, node, prop, comp);
        return c && !c->keys.empty() ? evaluate(*c, t) : fallback;
    };
    return {{get("Lcl Translation", 0, n.translation.x), get("Lcl Translation", 1, n.translation.y), get("Lcl Translation", 2, n.translation.z)},
            {get("Lcl Rotation", 0, n.rotation.x), get("Lcl Rotation", 1, n.rotation.y), get("Lcl Rotation", 2, n.rotation.z)},
            {get("Lcl Scaling", 0, n.scaling.x), get("Lcl Scaling", 1, n.scaling.y), get("Lcl Scaling", 2, n.scaling.z)}};
}

// Builds a node's local matrix as T * R * S. The names handled first get fixed placements that
// ignore some or all of their channels.
M4 model(const FbxScene& scene, int node, double t, bool modeZero)
{
    const std::string& name = scene.nodes[size_t(node)].name;
    Channels c = channels(scene, node, t);
    if (name.size() == 6 && name.rfind("greet", 0) == 0) {
        // Part four places word g by its group: scale 15.28, at (0, y_g, 40) once slid in.
        int g = name[5] - '0';
        // "greet3" sits at y 29.8719, and "greet1", "greet5" and "greet7" at 17.8719. Any other
        // sixth character gives -17.8719.
        double y = g == 3 ? 29.8719 : (g == 1 || g == 5 || g == 7) ? 17.8719 : -17.8719;
        return mul(tr({0, y, 40}), sc({15.28, 15.28, 15.28}));
    }
    if (name == "ground")
        return mul(tr({c.t.x, c.t.y - 0.1, c.t.z}), sc({6, 6, 6}));
    if (name == "skydome")
        return mul(tr({0, -1, 0}), mul(sc({5, 5, 5}), rx(-90)));
    M4 r;
    bool building = name.rfind("bud", 0) == 0;
    // Mode zero composes Rz * Rx * Ry, with the x angle negated for "koncowka". cityGround is
    // excluded and falls through to the branches below.
    if (modeZero && name != "cityGround")
        r = mul(rz(c.r.z), mul(rx(name == "koncowka" ? -c.r.x : c.r.x), ry(c.r.y)));
    else if (building)
        r = mul(rx(-90), mul(rz(90), mul(rx(90), ry(-c.r.x))));
    else
        r = mul(rx(-90), mul(rz(c.r.z), mul(rx(c.r.y), ry(-c.r.x))));
    return mul(mul(tr(c.t), r), sc(c.s));
}

struct Texture {
    int w = 0, h = 0, channels = 3;
    std::vector<float> px;
    // Nearest-texel lookup that wraps on the fractional part of u and v, with v flipped. For
    // example, w = 4 and u = 1.3 read column 1. The min guards fv = 0, where (1 - fv) * h equals
    // h. A texture with w == 0 returns a flat grey.
    V3 at(double u, double v) const
    {
        if (w == 0)
            return {0.7, 0.7, 0.7};
        double fu = u - std::floor(u), fv = v - std::floor(v);
        int x = std::min(w - 1, int(fu * w)), y = std::min(h - 1, int((1 - fv) * h));
        const float* p = &px[(size_t(y) * w + x) * size_t(channels)];
        return {p[0], p[1], p[2]};
    }
};

// Textures are loaded once per path. Failed loads stay cached with w = 0, so they are not retried
// and read as grey.
std::map<std::string, Texture> cache;

// Paths containing "exr" anywhere are read through OpenEXR as floats; the rest go through
// stb_image as 8-bit RGB scaled to 0..1. cache[path] inserts the entry before it is filled, and
// std::map keeps that reference valid as later entries are added.
Texture& load(const std::string& path)
{
    auto it = cache.find(path);
    if (it != cache.end())
        return it->second;
    Texture& t = cache[path];
    if (path.find("exr") != std::string::npos) {
        try {
            Imf::RgbaInputFile f(path.c_str());
            Imath::Box2i d = f.dataWindow();
            t.w = d.max.x - d.min.x + 1;
            t.h = d.max.y - d.min.y + 1;
            std::vector<Imf::Rgba> raw(size_t(t.w) * t.h);
            // The buffer base is shifted back by the data-window origin so that pixel (min.x,
            // min.y) lands at raw[0].
            f.setFrameBuffer(raw.data() - d.min.x - d.min.y * t.w, 1, size_t(t.w));
            f.readPixels(d.min.y, d.max.y);
            for (const Imf::Rgba& p : raw)
                t.px.insert(t.px.end(), {float(p.r), float(p.g), float(p.b)});
        } catch (...) {
            t.w = 0;
        }
    } else {
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &t.w, &t.h, &n, 3);
        if (data) {
            for (int i = 0; i < t.w * t.h * 3; ++i)
                t.px.push_back(float(data[i]) / 255.0f);
            stbi_image_free(data);
        } else {
            t.w = 0;
        }
    }
    return t;
}

// Maps the first texture on a material channel to a run-folder file. Names containing "exr" go
// under textures/lightmaps unchanged; others keep their stem with .jpg under textures, so
// "a/b/wall.png" gives RUN/textures/wall.jpg. A channel with no texture gives an empty path.
std::string texturePath(const std::string& run, const FbxScene& scene, const FbxMaterial& m, const char* channel)
{
    std::vector<int> ts = fbxChannelTextures(m, channel);
    if (ts.empty())
        return "";
    std::string file = scene.textures[size_t(ts[0])].fileName;
    // With no slash, find_last_of returns npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string after = file.substr(file.find_last_of('/') + 1);
    if (after.find("exr") != std::string::npos)
        return run + "/textures/lightmaps/" + after;
    return run + "/textures/" + after.substr(0, after.find_last_of('.')) + ".jpg";
}

// depth holds NDC z per pixel, where smaller is nearer.
struct Canvas {
    int w, h;
    std::vector<double> depth;
    Image img;
};

// The camera looks down -z, so eye-space points with z above -kNear lie in front of the near
// plane's clip side and are cut away.
constexpr double kNear = 0.05;

struct EyeVertex {
    V3 e{0, 0, 0};
    double u[4] = {0, 0, 0, 0};  // uv0, lightmap uv
};

// Projects one eye-space triangle, fills the pixels whose centres fall inside it, depth-tests
// each, and writes perspective-correct textured colour.
void rasterize(Canvas& cv, const M4& proj, std::array<EyeVertex, 3> tri, const Texture& diffuse, const Texture* lightmap,
               double lambert)
{
    double sx[3], sy[3], sz[3], iw[3], u[3][4];
    for (int k = 0; k < 3; ++k) {
        V3 e = tri[size_t(k)].e;
        double cx = proj[0] * e.x + proj[2] * e.z, cy = proj[5] * e.y + proj[6] * e.z;
        // w is taken as -e.z, which matches the last row of the matrix main builds.
        double cz = proj[10] * e.z + proj[11], cw = -e.z;
        // Maps NDC to pixels with y flipped so +y points up on screen. For example, NDC x = 0 on a
        // 640-wide canvas lands at 320.
        sx[k] = (cx / cw * 0.5 + 0.5) * cv.w;
        sy[k] = (0.5 - cy / cw * 0.5) * cv.h;
        sz[k] = cz / cw;
        iw[k] = 1.0 / cw;
        // Attributes are pre-divided by w here and divided by the interpolated 1/w per pixel,
        // which makes the uvs perspective-correct.
        for (int q = 0; q < 4; ++q)
            u[k][q] = tri[size_t(k)].u[q] * iw[k];
    }
    // This is twice the signed screen area. Near-zero (edge-on) triangles return early, before
    // they could be divided by.
    double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (std::fabs(area) < 1e-9)
        return;
    int x0 = std::max(0, int(std::min({sx[0], sx[1], sx[2]}))), x1 = std::min(cv.w - 1, int(std::max({sx[0], sx[1], sx[2]})));
    int y0 = std::max(0, int(std::min({sy[0], sy[1], sy[2]}))), y1 = std::min(cv.h - 1, int(std::max({sy[0], sy[1], sy[2]})));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
            double w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
            double w2 = 1 - w0 - w1;
            // Dividing by the signed area makes the weights non-negative inside for either
            // winding, so no faces are culled.
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            double z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2];
            double& dz = cv.depth[size_t(y) * cv.w + x];
            // Keeps only fragments nearer than what is stored, and drops those with NDC z below
            // -1.
            if (z >= dz || z < -1)
                continue;
            dz = z;
            double q = w0 * iw[0] + w1 * iw[1] + w2 * iw[2];
            auto at = [&](int i) { return (w0 * u[0][i] + w1 * u[1][i] + w2 * u[2][i]) / q; };
            V3 col = diffuse.at(at(0), at(1));
            // Without a lightmap, the flat lambert term is used with a 0.35 floor. A lightmap
            // sample at the second uv set replaces it entirely.
            V3 shade{0.35 + 0.65 * lambert, 0.35 + 0.65 * lambert, 0.35 + 0.65 * lambert};
            if (lightmap)
                shade = lightmap->at(at(2), at(3));
            float rgb[3] = {float(col.x * shade.x), float(col.y * shade.y), float(col.z * shade.z)};
            for (int ch = 0; ch < 3; ++ch)
                cv.img.at(x, y, ch) = rgb[ch] / (1.0f + 0.3f * rgb[ch]);
        }
}

// Walks the node tree from root 0 with an explicit stack, giving each child its parent's matrix
// times its own. Each mesh node is then drawn as clipped triangles.
void drawScene(Canvas& cv, const std::string& run, const FbxScene& scene, const M4& view, const M4& proj, double t)
{
    // Scenes whose header comment mentions Lightwave get the mode-zero rotation order in model.
    bool modeZero = scene.comment.find("Lightwave") != std::string::npos;
    V3 light{0.4, 0.8, 0.45};
    // Walk the tree so children take their parents' matrices.
    std::vector<std::pair<int, M4>> stack = {{0, identity()}};
    while (!stack.empty()) {
        auto [node, parentM] = stack.back();
        stack.pop_back();
        const FbxNode& n = scene.nodes[size_t(node)];
        // The root keeps the identity matrix, and its own channels are never read.
        M4 m = node == 0 ? identity() : mul(parentM, model(scene, node, t, modeZero));
        for (int child : n.children)
            stack.push_back({child, m});
        const FbxMesh* mesh = node == 0 ? nullptr : fbxNodeMesh(scene, n);
        // Nodes named "puff1" and "logo" are skipped even when they carry a mesh.
        if (!mesh || n.name == "puff1" || n.name == "logo")
            continue;
        M4 mv = mul(view, m);
        const FbxMaterial* mat = n.materials.empty() ? nullptr : &scene.materials[size_t(n.materials[0])];
        // With no material or no diffuse map, load("") fails and caches a grey texture.
        Texture& diffuse = load(mat ? texturePath(run, scene, *mat, "DiffuseColor") : "");
        std::string lmPath = mat ? texturePath(run, scene, *mat, "EmissiveColor") : "";
        Texture* lightmap = lmPath.empty() ? nullptr : &load(lmPath);
        const FbxLayerElement* uv0 = mesh->uvSets.empty() ? nullptr : &mesh->uvSets[0];
        const FbxLayerElement* uvLm = mesh->uvSets.size() > 1 ? &mesh->uvSets[1] : nullptr;
        for (int p = 0; p < fbxPolygonCount(*mesh); ++p) {
            EyeVertex tri[3];
            for (int k = 0; k < 3; ++k) {
                // Only the first three corners of each polygon are read, so a larger polygon draws
                // as its first triangle.
                int corner = mesh->polygonStarts[size_t(p)] + k;
                const FbxDouble3& c = mesh->controlPoints[size_t(fbxPolygonVertex(*mesh, p, k))];
                tri[k].e = xf(mv, {c.x, c.y, c.z});
                double d[4] = {0, 0, 0, 0};
                // When a uv set is missing, d stays as it was. With no second set, the lightmap uv
                // repeats uv0.
                if (uv0)
                    fbxDirectAt(*uv0, fbxIndexAt(*uv0, corner), d);
                tri[k].u[0] = d[0];
                tri[k].u[1] = d[1];
                if (uvLm)
                    fbxDirectAt(*uvLm, fbxIndexAt(*uvLm, corner), d);
                tri[k].u[2] = d[0];
                tri[k].u[3] = d[1];
            }
            // Flat shading from the face normal in world space.
            const FbxDouble3 &a = mesh->controlPoints[size_t(fbxPolygonVertex(*mesh, p, 0))],
                             &b = mesh->controlPoints[size_t(fbxPolygonVertex(*mesh, p, 1))],
                             &c = mesh->controlPoints[size_t(fbxPolygonVertex(*mesh, p, 2))];
            V3 wa = xf(m, {a.x, a.y, a.z}), wb = xf(m, {b.x, b.y, b.z}), wc = xf(m, {c.x, c.y, c.z});
            V3 e1{wb.x - wa.x, wb.y - wa.y, wb.z - wa.z}, e2{wc.x - wa.x, wc.y - wa.y, wc.z - wa.z};
            V3 nn{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            double len = std::sqrt(nn.x * nn.x + nn.y * nn.y + nn.z * nn.z) + 1e-12;
            // The absolute value lights both sides of a face alike. The light direction is fixed
            // in world space.
            double lambert = std::fabs((nn.x * light.x + nn.y * light.y + nn.z * light.z) / len);
            // Clip against the near plane, then draw the fan.
            std::vector<EyeVertex> poly;
            // Clips the triangle against z = -kNear. It keeps vertices on the visible side and
            // adds the crossing point on each edge that changes side, with uvs interpolated along
            // the edge. The result has 0, 3 or 4 vertices.
            for (int k = 0; k < 3; ++k) {
                const EyeVertex &cur = tri[k], &next = tri[(k + 1) % 3];
                bool inCur = cur.e.z <= -kNear, inNext = next.e.z <= -kNear;
                if (inCur)
                    poly.push_back(cur);
                if (inCur != inNext) {
                    double f = (-kNear - cur.e.z) / (next.e.z - cur.e.z);
                    EyeVertex v;
                    v.e = {cur.e.x + f * (next.e.x - cur.e.x), cur.e.y + f * (next.e.y - cur.e.y), -kNear};
                    for (int q = 0; q < 4; ++q)
                        v.u[q] = cur.u[q] + f * (next.u[q] - cur.u[q]);
                    poly.push_back(v);
                }
            }
            // Fans the clipped polygon from poly[0]. Four vertices give two triangles, and fewer
            // than three draw nothing.
            for (size_t k = 1; k + 1 < poly.size(); ++k)
                rasterize(cv, proj, {poly[0], poly[k], poly[k + 1]}, diffuse, lightmap, lambert);
        }
    }
}

// Any import failure prints the importer's error and ends the whole program.
FbxScene read(const std::string& path)
{
    FbxIOSettings settings{"IOSRoot"};
    FbxImporter importer;
    FbxScene scene;
    if (!importer.initialize(path, &settings) || !importer.import(scene)) {
        std::fprintf(stderr, "preview: %s: %s\n", path.c_str(), importer.lastError.c_str());
        std::exit(1);
    }
    return scene;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s RUN_DIR SCENE.fbx CAMERA TIME FOV OUT.png [EXTRA.fbx ...]\n", argv[0]);
        return 2;
    }
    std::string run = argv[1];
    FbxScene scene = read(run + "/scenes/" + argv[2]);
    double t = std::atof(argv[4]), fov = std::atof(argv[5]);
    int cam = fbxFindChild(scene, 0, argv[3]);
    if (cam < 0) {
        std::fprintf(stderr, "preview: no camera %s\n", argv[3]);
        return 1;
    }
    // The camera's own channels at TIME give its position and angles; no parent matrices are
    // applied to it.
    Channels c = channels(scene, cam, t);
    // Axis mode 0 view: R = Rz(-RZ) Rx(-RX) Ry(-RY), V = [R | -R T].
    M4 r = mul(rz(-c.r.z), mul(rx(-c.r.x), ry(-c.r.y)));
    M4 view = mul(r, tr({-c.t.x, -c.t.y, -c.t.z}));
    // FOV is the full vertical angle in degrees, so 90 gives f = 1. The 16:9 aspect matches the
    // 640x360 canvas.
    double aspect = 16.0 / 9.0, f = 1.0 / std::tan(fov * M_PI / 360.0), n = 0.1, fa = 1000.0;
    // An OpenGL-style perspective written row-major, with -1 in the last row so that w = -z.
    M4 proj = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), 2 * fa * n / (n - fa), 0, 0, -1, 0};
    // Depth starts at 1e9, so the first fragment on a pixel always passes.
    Canvas cv{640, 360, std::vector<double>(640 * 360, 1e9), Image(640, 360, 3)};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            // Pixels that no triangle covers keep this dark blue.
            cv.img.at(x, y, 0) = 0.02f;
            cv.img.at(x, y, 1) = 0.03f;
            cv.img.at(x, y, 2) = 0.07f;
        }
    drawScene(cv, run, scene, view, proj, t);
    // Extra scenes share the camera and the depth buffer, so they occlude and are occluded by the
    // main scene.
    for (int i = 7; i < argc; ++i)
        drawScene(cv, run, read(run + "/scenes/" + argv[i]), view, proj, t);
    // Exits with 0 when the PNG is written and 1 when it is not.
    return writePng(argv[6], cv.img) ? 0 : 1;
}
