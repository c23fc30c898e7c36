// The shared mesh shaders drawing real meshes through Mesh::draw: the edge shader's creases,
// silhouettes and depth test on a cube seen corner-on, the cel shader's material bands, and which
// way up every textured mesh shader shows an image.

#include "DemoTestSupport.h"

#include "render/VectorMath.h"
#include "scene/Adjacency.h"

#include <algorithm>

using namespace demotest;

namespace {

constexpr int kSize = 256;

// A mesh made directly, without a scene: one draw range, one default material, positions, UVs
// and normals per corner and the adjacency indices of its control points.
void buildMesh(Mesh& mesh, const std::string& name, const std::vector<Vec3>& points, const std::vector<int>& triangles,
               const std::vector<Vec3>& cornerNormals)
{
    mesh.name = name;
    mesh.triangleCount = static_cast<int>(triangles.size() / 3);
    MeshAttribute position{0, 3, static_cast<int>(triangles.size()), {}};
    MeshAttribute uv{1, 2, static_cast<int>(triangles.size()), {}};
    MeshAttribute normal{5, 3, static_cast<int>(triangles.size()), {}};
    MeshAttribute lightmapUv{6, 2, static_cast<int>(triangles.size()), {}};
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Vec3& p = points[static_cast<size_t>(triangles[i])];
        position.data.insert(position.data.end(), {p.x, p.y, p.z});
        uv.data.insert(uv.data.end(), {0.5f, 0.5f});
        lightmapUv.data.insert(lightmapUv.data.end(), {0.5f, 0.5f});
        const Vec3& n = cornerNormals[i];
        normal.data.insert(normal.data.end(), {n.x, n.y, n.z});
    }
    mesh.attributes = {position, uv, normal, lightmapUv};
    mesh.parts = {{0, mesh.triangleCount, 0}};
    mesh.materials.resize(1);
    const std::vector<uint32_t> adjacency = buildAdjacencyIndices(mesh.triangleCount, triangles.data());
    glGenBuffers(1, &mesh.adjacencyBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.adjacencyBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(adjacency.size() * 4), adjacency.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The unit cube around the origin, counter-clockwise outwards, with flat face normals.
void buildCube(Mesh& mesh)
{
    std::vector<Vec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    // Faces as corner quads (a, b, c, d) counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    std::vector<int> triangles;
    std::vector<Vec3> cornerNormals;
    for (int f = 0; f < 6; ++f) {
        const int* q = faces[f];
        for (int k : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
            triangles.push_back(k);
            cornerNormals.push_back(normals[f]);
        }
    }
    buildMesh(mesh, "cube", points, triangles, cornerNormals);
}

struct Pixel {
    int x;
    int y;
};

// Window position of a model-space point.
Pixel project(const Mat4& mvp, Vec3 p)
{
    const Vec4 c = mulMat4Vec4(mvp, {p.x, p.y, p.z, 1.0f});
    return {static_cast<int>((c.x / c.w * 0.5f + 0.5f) * kSize), static_cast<int>((c.y / c.w * 0.5f + 0.5f) * kSize)};
}

}  // namespace

class MeshShadersTest : public DemoGlTest {
protected:
    void SetUp() override
    {
        DemoGlTest::SetUp();
        if (IsSkipped())
            return;
        initShared();
        target.create("Edge target", 1.0f, {{DEPTH, 0, kSize, kSize}, {COLOR8, 0, kSize, kSize}});
        hdr.create("Cel target", 1.0f, {{DEPTH, 0, kSize, kSize}, {COLOR16, 0, kSize, kSize}});
    }

    // Least brightness (r + g + b) in the 3 x 3 pixels around p of the bound read framebuffer.
    static int darkest(Pixel p)
    {
        int least = 3 * 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const std::array<int, 4> c = pixelAt(p.x + dx, p.y + dy);
                least = std::min(least, c[0] + c[1] + c[2]);
            }
        return least;
    }

    // The cube's depth, then its ink lines in black over a white target; the edge material as given.
    void drawCubeEdges(Mesh& cube, const Mat4& model, const Mat4& view, const Mat4& projection, float silhouettes,
                       float crease, float offset = 0.0f)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        demo.engine.currentFrameBuffer = &target;
        glViewport(0, 0, kSize, kSize);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cube.setMatrixSet(model, view, projection);
        cube.draw(demo.zPass);
        glClear(GL_COLOR_BUFFER_BIT);

        Material& m = cube.materials[0];
        m.edgeWidth = 0.008f;
        m.edgeOverhang = 0.0f;
        m.creaseThreshold = crease;
        m.renderSilhouettes = silhouettes;
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        demo.edgesScreenOne.setFloat("angleShading", 0.0f);
        demo.edgesScreenOne.setFloat("edgesOffset", offset);
        demo.edgesScreenOne.setFloat("depthOffset", 0.01f);
        demo.edgesScreenOne.setVec3("edgeColour", {0.0f, 0.0f, 0.0f});
        cube.draw(demo.edgesScreenOne);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }

    FrameBuffer target;
    FrameBuffer hdr;
};

TEST_F(MeshShadersTest, EdgeShaderInksVisibleCreasesAndSilhouettesAndHidesTheBackEdges)
{
    Mesh cube;
    buildCube(cube);
    cube.linkShader(&demo.zPass);
    cube.linkShader(&demo.edgesScreenOne);

    // Seen from above and to the side, so one corner points at the camera and one away.
    const Mat4 model = Mat4::fromRotationTranslation(mulMat3(Mat3::rotationX(0.5f), Mat3::rotationY(0.7f)), {0, 0, 0});
    const Mat4 view = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0.0f, 0.0f, -3.0f});
    const Mat4 projection = perspective(0.9f, 1.0f, 0.5f, 20.0f);
    const Mat4 mvp = mulMat4(mulMat4(projection, view), model);

    // The nearest and farthest corners in view space.
    int nearest = 0, farthest = 0;
    float nearZ = -1e9f, farZ = 1e9f;
    auto corner = [](int i) { return Vec3{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f}; };
    const Mat4 modelView = mulMat4(view, model);
    for (int i = 0; i < 8; ++i) {
        const Vec3 p = corner(i);
        const float z = mulMat4Vec4(modelView, {p.x, p.y, p.z, 1.0f}).z;
        if (z > nearZ) {
            nearZ = z;
            nearest = i;
        }
        if (z < farZ) {
            farZ = z;
            farthest = i;
        }
    }
    ASSERT_EQ(nearest ^ farthest, 7) << "opposite corners";
    // The twelve edges join corners one bit apart; classify them by those two corners.
    struct Edge {
        Pixel middle;
        int kind;  // 0 inner crease (meets the nearest corner), 1 hidden (meets the farthest), 2 outline
    };
    std::vector<Edge> edges;
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4}) {
            const int b = a ^ bit;
            if (b < a)
                continue;
            const Vec3 pa = corner(a), pb = corner(b);
            const Pixel middle = project(mvp, {(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2});
            const int kind = (a == nearest || b == nearest) ? 0 : (a == farthest || b == farthest) ? 1 : 2;
            edges.push_back({middle, kind});
        }
    ASSERT_EQ(edges.size(), 12u);

    struct Case {
        float silhouettes;
        float crease;
        bool inked[3];  // per kind
    };
    const Case cases[] = {
        {1.0f, 0.6f, {true, false, true}},   // creases and silhouettes: every visible edge
        {2.0f, 0.6f, {false, false, true}},  // silhouettes only: the outline
        {0.0f, 0.6f, {true, false, true}},   // creases: every cube edge is one, the outline too
        {0.0f, 3.0f, {false, false, false}}, // creases sharper than any: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("renderSilhouettes " + std::to_string(c.silhouettes) + ", creaseThreshold " +
                     std::to_string(c.crease));
        drawCubeEdges(cube, model, view, projection, c.silhouettes, c.crease);
        for (const Edge& e : edges) {
            const int least = darkest(e.middle);
            if (c.inked[e.kind])
                EXPECT_LT(least, 200) << "edge of kind " << e.kind << " at " << e.middle.x << "," << e.middle.y;
            else
                EXPECT_GT(least, 600) << "edge of kind " << e.kind << " at " << e.middle.x << "," << e.middle.y;
        }
        // The middle of the near corner's faces stays clear.
        const Pixel centre = project(mvp, {0.0f, 0.0f, 0.0f});
        EXPECT_EQ(pixelAt(centre.x, centre.y)[0], 255);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshShadersTest, EdgesOffsetMovesSilhouettesOutsideTheShape)
{
    Mesh cube;
    buildCube(cube);
    cube.linkShader(&demo.zPass);
    cube.linkShader(&demo.edgesScreenOne);
    const Mat4 model = Mat4::fromRotationTranslation(mulMat3(Mat3::rotationX(0.5f), Mat3::rotationY(0.7f)), {0, 0, 0});
    const Mat4 view = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0.0f, 0.0f, -3.0f});
    const Mat4 projection = perspective(0.9f, 1.0f, 0.5f, 20.0f);

    // Ink counted inside the cube's pixels (its depth was written) and outside them.
    auto inkInsideAndOut = [&](float offset) {
        drawCubeEdges(cube, model, view, projection, 2.0f, 3.0f, offset);
        std::vector<unsigned char> colour(kSize * kSize * 4);
        std::vector<float> depth(kSize * kSize);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
        glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        std::pair<int, int> ink{0, 0};
        for (size_t i = 0; i < depth.size(); ++i)
            if (colour[4 * i] < 128)
                (depth[i] < 1.0f ? ink.first : ink.second) += 1;
        return ink;
    };
    const auto centred = inkInsideAndOut(0.0f);
    const auto outside = inkInsideAndOut(1.0f);
    EXPECT_GT(centred.first, 100);
    EXPECT_GT(centred.second, 100);
    EXPECT_LT(outside.first, centred.first / 10);
    EXPECT_GT(outside.second, centred.second);
}

TEST_F(MeshShadersTest, EdgesBehindAnOccluderAreHidden)
{
    Mesh cube;
    buildCube(cube);
    cube.linkShader(&demo.zPass);
    cube.linkShader(&demo.edgesScreenOne);
    const Mat4 model = Mat4::fromRotationTranslation(mulMat3(Mat3::rotationX(0.5f), Mat3::rotationY(0.7f)), {0, 0, 0});
    const Mat4 view = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0.0f, 0.0f, -3.0f});
    const Mat4 projection = perspective(0.9f, 1.0f, 0.5f, 20.0f);

    // A wall between the camera and the left half of the cube, in the depth buffer only.
    Mesh wall;
    const std::vector<Vec3> points = {{-2.0f, -2.0f, 1.0f}, {0.0f, -2.0f, 1.0f}, {0.0f, 2.0f, 1.0f}, {-2.0f, 2.0f, 1.0f}};
    buildMesh(wall, "wall", points, {0, 1, 2, 0, 2, 3}, std::vector<Vec3>(6, Vec3{0, 0, 1}));
    wall.linkShader(&demo.zPass);

    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    demo.engine.currentFrameBuffer = &target;
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cube.setMatrixSet(model, view, projection);
    wall.setMatrixSet(Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0, 0, 0}), view, projection);
    cube.draw(demo.zPass);
    wall.draw(demo.zPass);
    glClear(GL_COLOR_BUFFER_BIT);
    Material& m = cube.materials[0];
    m.edgeWidth = 0.008f;
    m.edgeOverhang = 0.0f;
    m.renderSilhouettes = 1.0f;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    demo.edgesScreenOne.setFloat("depthOffset", 0.01f);
    demo.edgesScreenOne.setVec3("edgeColour", {0.0f, 0.0f, 0.0f});
    cube.draw(demo.edgesScreenOne);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    // Ink only right of the wall's edge (window x of view-space x = 0 at the wall is the middle).
    int leftInk = 0, rightInk = 0;
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (pixels[static_cast<size_t>((y * kSize + x) * 4)] < 128)
                (x < kSize / 2 - 2 ? leftInk : rightInk) += 1;
    EXPECT_EQ(leftInk, 0);
    EXPECT_GT(rightInk, 100);
}

TEST_F(MeshShadersTest, CelShadingLightsEachBandWithItsMaterialLevel)
{
    writeSolidJpeg("textures/white.jpg", 8, 8, {255, 255, 255});
    Mesh quad;
    const std::vector<Vec3> points = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    buildMesh(quad, "quad", points, {0, 1, 2, 0, 2, 3}, std::vector<Vec3>(6, Vec3{0, 0, 1}));
    quad.materials[0].textures[0].load("white", 0, false, false);
    Material& m = quad.materials[0];
    m.dgA = 0.1f;
    m.dgB = 0.3f;
    m.dgC = 0.7f;
    m.dgD = 0.9f;
    m.diffuse = 2.0f;
    quad.linkShader(&demo.celShading);
    const Mat4 identity = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0, 0, 0});
    const Mat4 view = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0.0f, 0.0f, -2.0f});
    quad.setMatrixSet(identity, view, perspective(1.2f, 1.0f, 0.5f, 20.0f));

    // Light at angle acos(lambert) from the quad's normal: one lambert value in each band.
    const float ambient[3] = {0.035f, 0.045f, 0.085f};
    for (const auto& [lambert, level] : {std::pair{0.1f, 0.1f}, {0.4f, 0.3f}, {0.6f, 0.7f}, {0.95f, 0.9f}}) {
        SCOPED_TRACE("lambert " + std::to_string(lambert));
        LightState light{};
        light.direction = {std::sqrt(1.0f - lambert * lambert), 0.0f, lambert, 1.0f};
        light.colour = {1.0f, 0.5f, 0.25f};
        demo.celShading.setLight("LightOne", light);
        glBindFramebuffer(GL_FRAMEBUFFER, hdr.fbo);
        demo.engine.currentFrameBuffer = &hdr;
        glViewport(0, 0, kSize, kSize);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        quad.draw(demo.celShading);
        float p[4] = {};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_FLOAT, p);
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], ambient[c] + level * 2.0f * colour[c], 0.01f) << "channel " << c;
        EXPECT_NEAR(p[3], 1.0f, 0.001f);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshShadersTest, EachSharedShaderDrawsWithOnlyTheMatricesItsSparestUserStores)
{
    // A quad over the whole view, textured (200, 100, 50) under a mask of 128, a baked light of
    // (0.5, 0.25, 0) and a light straight on; each shader gets only the matrices a part stores for
    // it (a declared one missing would end the process).
    writeSolidJpeg("textures/glass.jpg", 8, 8, {200, 100, 50});
    writeRowMask("textures/glass_alpha.png", 8, 8, [](int) { return 128; });
    writeSolidJpeg("textures/white.jpg", 8, 8, {255, 255, 255});
    const std::vector<Vec3> points = {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    const Mat4 identity = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0, 0, 0});
    const Mat4 view = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0.0f, 0.0f, -1.0f});
    const Mat4 projection = perspective(1.8f, 1.0f, 0.5f, 20.0f);
    const Mat4 modelView = mulMat4(view, identity);
    LightState light{};
    light.direction = {0.0f, 0.0f, 1.0f, 1.0f};
    light.colour = {1.0f, 1.0f, 1.0f};

    struct Row {
        Shader* shader;
        const char* texture;
        std::vector<std::string> stored;
        std::array<float, 4> wanted;
    };
    const Row table[] = {
        // The premultiplied texel divided back out; alpha times "transparency" 0.5.
        {&demo.textureOnly, "glass", {"mvpMat"}, {200.0f / 255, 100.0f / 255, 50.0f / 255, 64.0f / 255}},
        // Unlit here: ambient plus the baked light on white, plus 0.3 of the baked light seen directly.
        {&demo.celShadingLightmap, "white", {"mMat", "vMat", "pMat", "mvMat", "mvpMat", "nMat"},
         {0.035f + 0.5f * 1.3f, 0.045f + 0.25f * 1.3f, 0.085f, 1.0f}},
        // Full light plus the even mix of sky and bounce while "cMat" holds zeros.
        {&demo.diffuse, "white", {"mvMat", "mvpMat", "nMat"},
         {1.0f + (0.05f + 0.09f) / 2, 1.0f + (0.07f + 0.06f) / 2, 1.0f + (0.14f + 0.035f) / 2, 1.0f}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.shader->name);
        Mesh quad;
        buildMesh(quad, "quad", points, {0, 1, 2, 0, 2, 3}, std::vector<Vec3>(6, Vec3{0, 0, 1}));
        quad.materials[0].textures[0].load(row.texture, 0, false, false);
        // The baked light as a half-float texture of its own.
        const float baked[4] = {0.5f, 0.25f, 0.0f, 1.0f};
        glGenTextures(1, &quad.materials[0].textures[1].id);
        glBindTexture(GL_TEXTURE_2D, quad.materials[0].textures[1].id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 1, 1, 0, GL_RGBA, GL_FLOAT, baked);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        quad.linkShader(row.shader);
        for (const std::string& name : row.stored) {
            if (name == "nMat")
                quad.setUniformMat3(name, Mat3::transpose(Mat3::inverse(Mat3::fromMat4(modelView))));
            else
                quad.setUniformMat4(name, name == "mMat" ? identity : name == "vMat" ? view : name == "pMat" ? projection
                                        : name == "mvMat" ? modelView : mulMat4(mulMat4(projection, view), identity));
        }
        row.shader->setLight("LightOne", light);
        row.shader->setFloat("transparency", 0.5f);
        if (row.shader == &demo.celShadingLightmap) {
            LightState dark = light;
            dark.colour = {0.0f, 0.0f, 0.0f};
            row.shader->setLight("LightOne", dark);
        }

        glBindFramebuffer(GL_FRAMEBUFFER, hdr.fbo);
        demo.engine.currentFrameBuffer = &hdr;
        glViewport(0, 0, kSize, kSize);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        quad.draw(*row.shader);
        float p[4] = {};
        glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_FLOAT, p);
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(p[c], row.wanted[c], 0.015f) << "channel " << c;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}


namespace {

// A 64 x 64 JPEG in four quadrants, stored top row first like every image file: red top left,
// green top right, blue bottom left, black bottom right.
void writeQuadrantJpeg(const fs::path& path)
{
    constexpr int kSide = 64;
    std::vector<unsigned char> rgb(kSide * kSide * 3, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool top = y < kSide / 2, left = x < kSide / 2;
            const int channel = top ? (left ? 0 : 1) : (left ? 2 : -1);
            if (channel >= 0)
                rgb[static_cast<size_t>((y * kSide + x) * 3 + channel)] = 255;
        }
    const std::string jpeg = testsupport::encodeJpeg(rgb.data(), kSide, kSide, 100);
    ASSERT_FALSE(jpeg.empty());
    writeFile(path, jpeg);
}

// The quadrant a colour comes from: 'r', 'g' or 'b' for the one clearly strongest channel, 'k'
// for dark, '?' for anything else.
char quadrantOf(const float* p)
{
    const float strongest = std::max({p[0], p[1], p[2]});
    if (strongest < 0.2f)
        return 'k';
    for (int c = 0; c < 3; ++c)
        if (p[c] == strongest && p[(c + 1) % 3] < strongest / 2 && p[(c + 2) % 3] < strongest / 2)
            return "rgb"[c];
    return '?';
}

}  // namespace

TEST_F(MeshShadersTest, EveryMeshShaderShowsAnImageUprightUnderItsUvsAsModellingToolsWriteThem)
{
    // A square facing the camera whose UVs run as modelling tools write them, v = 0 at the
    // image's bottom row, held as the mesh loader keeps them, (u, -v). Every textured mesh shader,
    // and the lightmap channel, must show the image as it is: its top left quadrant top left.
    writeQuadrantJpeg("textures/quadrants.jpg");
    writeSolidJpeg("textures/white.jpg", 8, 8, {255, 255, 255});
    writeSolidJpeg("textures/black.jpg", 8, 8, {0, 0, 0});

    Shader greetShading("greetShading", "same", "same");
    greetShading.samplers.push_back(Tex0);
    Shader creditsShader("creditsShader", "same", "same");
    creditsShader.samplers = {Tex0, Tex1, Tex2, Tex3};

    // The plate shader prints only above the model's y = 0, so the square stands on it.
    const std::vector<Vec3> points = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f}, {-1.0f, 2.0f, 0.0f}};
    const float modelUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    const Mat4 model = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0.0f, -1.0f, 0.0f});
    const Mat4 view = Mat4::fromRotationTranslation(Mat3::fromEulerDegrees(0, 0, 0), {0.0f, 0.0f, -2.0f});
    const Mat4 projection = perspective(1.2f, 1.0f, 0.5f, 20.0f);
    const Mat4 mvp = mulMat4(mulMat4(projection, view), model);

    struct Row {
        const char* label;
        Shader* shader;
        std::array<const char*, 4> textures;  // material textures 0 to 3 (1 is the lightmap)
        bool lit;                             // LightOne white, else black
    };
    const Row table[] = {
        {"textureOnly", &demo.textureOnly, {"quadrants", "white", "white", "white"}, true},
        {"diffuse", &demo.diffuse, {"quadrants", "white", "white", "white"}, true},
        {"celShading", &demo.celShading, {"quadrants", "white", "white", "white"}, true},
        {"celShadingLightmap", &demo.celShadingLightmap, {"quadrants", "black", "white", "white"}, true},
        {"celShadingLightmap's lightmap", &demo.celShadingLightmap, {"white", "quadrants", "white", "white"}, false},
        {"greetShading", &greetShading, {"quadrants", "white", "white", "white"}, true},
        {"creditsShader", &creditsShader, {"quadrants", "white", "white", "white"}, true},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.label);
        Mesh quad;
        buildMesh(quad, "quad", points, {0, 1, 2, 0, 2, 3}, std::vector<Vec3>(6, Vec3{0, 0, 1}));
        for (MeshAttribute& attribute : quad.attributes)
            if (attribute.type == 1 || attribute.type == 6)
                for (size_t i = 0; i < 6; ++i) {
                    attribute.data[2 * i] = modelUv[corners[i]][0];
                    attribute.data[2 * i + 1] = -modelUv[corners[i]][1];
                }
        for (size_t t = 0; t < 4; ++t)
            quad.materials[0].textures[t].load(row.textures[t], static_cast<int>(t), false, false);
        quad.linkShader(row.shader);
        quad.setMatrixSet(model, view, projection);

        LightState light{};
        light.direction = {0.0f, 0.0f, 1.0f, 1.0f};
        light.colour = row.lit ? Vec3{1.0f, 1.0f, 1.0f} : Vec3{0.0f, 0.0f, 0.0f};
        row.shader->setLight("LightOne", light);
        row.shader->setFloat("transparency", 1.0f);
        row.shader->setFloat("fadeOne", 1.0f);
        row.shader->setFloat("fadeTwo", 0.0f);
        row.shader->setFloat("fadeThree", 0.0f);

        glBindFramebuffer(GL_FRAMEBUFFER, hdr.fbo);
        demo.engine.currentFrameBuffer = &hdr;
        glViewport(0, 0, kSize, kSize);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        quad.draw(*row.shader);

        // Each quadrant's middle, as the image shows it: top left, top right, bottom left, bottom right.
        const Vec3 middles[4] = {{-0.5f, 1.5f, 0.0f}, {0.5f, 1.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
        std::string seen;
        for (const Vec3& m : middles) {
            const Pixel at = project(mvp, m);
            float p[4] = {};
            glReadPixels(at.x, at.y, 1, 1, GL_RGBA, GL_FLOAT, p);
            seen += quadrantOf(p);
        }
        EXPECT_EQ(seen, "rgbk") << "top left, top right, bottom left, bottom right";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
