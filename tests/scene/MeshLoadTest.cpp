// Loading meshes from scene nodes: attributes, node forms, UV rules, draw ranges, instancing and
// every fatal message.
#include "scene/Mesh.h"

#include "MeshFixtures.h"
#include "SceneTestSupport.h"

using scenetest::SceneTest;
using scenetest::addQuadNode;
using scenetest::animatedScene;
using scenetest::nodeMesh;

namespace {

// Stands for no parent name: with it loadFromFbx looks the node up among the root's children.
const std::string kNull = "null";

// Returns the components floats of corner j; e.g. j = 5 with 3 components copies data[15..17].
std::vector<float> corner(const MeshAttribute& attribute, int j)
{
    const auto first = attribute.data.begin() + j * attribute.components;
    return std::vector<float>(first, first + attribute.components);
}

}  // namespace

TEST_F(SceneTest, AttributesInRequestOrderWithBoundsAndLog)
{
    FbxScene scene = animatedScene();
    addQuadNode(scene, "quad");
    Mesh mesh;
    // The bare values 3 and 7 add no attribute: three attributes result and the log lists only
    // POS, UV0 and NORMAL. RequestBounds produces the AABB, logged as generated data.
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition, RequestUV0, RequestNormal, 3, 7, RequestBounds});
    EXPECT_EQ(mesh.name, "quad");
    EXPECT_EQ(mesh.triangleCount, 2);
    // 1 is the axis mode when the document comment does not mention Lightwave; the next test gets
    // 0.
    EXPECT_EQ(mesh.axisMode, 1);
    EXPECT_EQ(mesh.shownMaterial, 777u);
    ASSERT_EQ(mesh.attributes.size(), 3u);
    // Types and sizes follow the request order: position 3 floats, UV0 2, normal 3.
    const int types[3] = {0, 1, 5};
    const int components[3] = {3, 2, 3};
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(mesh.attributes[a].type, types[a]);
        EXPECT_EQ(mesh.attributes[a].components, components[a]);
        // Six corners, three per triangle, with nothing shared between triangles.
        EXPECT_EQ(mesh.attributes[a].count, 6);
        EXPECT_EQ(mesh.attributes[a].data.size(), 6u * components[a]);
    }
    // Corner 5 is corner 2 of triangle 1: control point 3.
    EXPECT_EQ(corner(mesh.attributes[0], 5), (std::vector<float>{1, 1, 2}));
    // Corner 3 is corner 0 of triangle 1, control point 2.
    EXPECT_EQ(corner(mesh.attributes[0], 3), (std::vector<float>{0, 1, 0}));
    // UVs are stored with v negated.
    EXPECT_EQ(corner(mesh.attributes[1], 0), (std::vector<float>{0.25f, -0.75f}));
    // Corner 5 has UV index 3, the pair (1, 1) in the fixture.
    EXPECT_EQ(corner(mesh.attributes[1], 5), (std::vector<float>{1.0f, -1.0f}));
    // Normals are per corner: corner 4 reads floats 12..14 of the direct array, (0, 0.6, 0.8).
    EXPECT_EQ(corner(mesh.attributes[2], 4), (std::vector<float>{0.0f, 0.6f, 0.8f}));
    // Bounds span the control points, (0, 0, 0) to (1, 1, 2), and the centre is their midpoint
    // (0.5, 0.5, 1).
    EXPECT_EQ(mesh.bounds.min.x, 0.0f);
    EXPECT_EQ(mesh.bounds.max.z, 2.0f);
    EXPECT_EQ(mesh.centre.x, 0.5f);
    EXPECT_EQ(mesh.centre.z, 1.0f);
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].name, "mat");
    ASSERT_EQ(mesh.parts.size(), 1u);
    // One material gives one range from triangle 0 up to the end index 2.
    EXPECT_EQ(mesh.parts[0].endTriangle, 2);
    ASSERT_EQ(mesh.instances.size(), 1u);
    // Without instancing there is still one instance entry, of nine elements.
    EXPECT_EQ(mesh.instances[0].size(), 9u);
    const std::string log = logText();
    EXPECT_NE(log.find("Loading mesh \"quad\" containing 2 triangles\n"
                       "Loaded attributes: POS  UV0  NORMAL \n"
                       "Generated data: AABB \n"
                       "Loaded textures: \n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Instancing enabled"), std::string::npos);
}

TEST_F(SceneTest, AxisModeComesFromTheDocumentComment)
{
    FbxScene scene = animatedScene();
    // A comment containing Lightwave switches the axis mode to 0.
    scene.comment = "made with Lightwave";
    addQuadNode(scene, "quad");
    Mesh mesh;
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
    EXPECT_EQ(mesh.axisMode, 0);
}

TEST_F(SceneTest, NodeFormsAndTheLastMatchWins)
{
    FbxScene scene = animatedScene();
    const int first = addQuadNode(scene, "quad");
    // Two root nodes named quad; loading takes the later one, whose first point is (8, 8, 8).
    const int later = addQuadNode(scene, "quad");
    nodeMesh(scene, first).controlPoints[0] = {7, 7, 7};
    nodeMesh(scene, later).controlPoints[0] = {8, 8, 8};
    Mesh root;
    root.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
    EXPECT_EQ(root.attributes[0].data[0], 8.0f);

    // A second-level lookup: parent is found under the root and inner under parent.
    const int parent = fbxAddNode(scene, "parent");
    nodeMesh(scene, addQuadNode(scene, "inner", parent)).controlPoints[0] = {5, 5, 5};
    Mesh child;
    child.loadFromFbx(&scene, "inner", 0, "parent", kNull, {RequestPosition});
    EXPECT_EQ(child.attributes[0].data[0], 5.0f);

    const int grandparent = fbxAddNode(scene, "grand");
    // There are now two nodes named parent; naming grand as the second parent picks the one under
    // grand, whose inner starts at 6.
    const int middle = fbxAddNode(scene, "parent", grandparent);
    nodeMesh(scene, addQuadNode(scene, "inner", middle)).controlPoints[0] = {6, 6, 6};
    Mesh grandchild;
    grandchild.loadFromFbx(&scene, "inner", 0, "parent", "grand", {RequestPosition});
    EXPECT_EQ(grandchild.attributes[0].data[0], 6.0f);
}

TEST_F(SceneTest, InstancingNamesTheMeshAndLoadsEveryInstance)
{
    FbxScene scene = animatedScene();
    const int layer = 0;
    for (int i = 1; i <= 3; ++i) {
        // Instance nodes are named base_(1), base_(2), ...; the load below asks for base rakieta
        // with three instances.
        const int node = addQuadNode(scene, "rakieta_(" + std::to_string(i) + ")");
        // Each instance node gets a curve on component 0 of Lcl Translation, keyed at time 0 to
        // 10, 20, 30.
        const int tx = fbxAddCurve(scene, layer, node, "Lcl Translation", 0);
        fbxAddKey(scene, tx, 0.0, static_cast<float>(10 * i));
    }
    // A material file named after the first instance's node, which is also the mesh name after
    // loading.
    scenetest::writeFile("materials/rakieta_(1).material", std::string(4, '\0'));
    Mesh mesh;
    mesh.loadFromFbx(&scene, "rakieta", 3, kNull, kNull, {RequestPosition});
    EXPECT_EQ(mesh.name, "rakieta_(1)");
    ASSERT_EQ(mesh.instances.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mesh.instances[static_cast<size_t>(i)][kTX].evaluate(0.0f), 10.0f * static_cast<float>(i + 1));
    EXPECT_EQ(mesh.materials[0].diffuse, 0.0f);  // its material file is read
    // The log line uses the requested base name, not the first node's.
    EXPECT_NE(logText().find("Loading mesh \"rakieta\" containing 2 triangles\nInstancing enabled\n"), std::string::npos);
}

TEST_F(SceneTest, ZeroUvFallsBackToTheFirstSetWithANonZeroU)
{
    // Three UV sets and three materials; set 0 holds (0, 0) at corners 1 and 4.
    FbxScene scene = animatedScene();
    const int node = addQuadNode(scene, "quad", 0, {"a", "b", "c"});
    FbxMesh& mesh = nodeMesh(scene, node);
    // Identity indices, so corner k reads the k-th UV pair of each set.
    auto setOf = [](std::vector<double> uvs) {
        FbxLayerElement set;
        set.direct = std::move(uvs);
        set.index = {0, 1, 2, 3, 4, 5};
        return set;
    };
    mesh.uvSets = {setOf({0.1, 0.1, 0, 0, 0.3, 0.3, 0.4, 0.4, 0, 0, 0.6, 0.6}),
                   setOf({0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5, 0, 0.5}),
                   setOf({2.0, 2.0, 2.1, 2.1, 2.2, 2.2, 2.3, 2.3, 0, 0, 2.5, 2.5})};
    Mesh loaded;
    loaded.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestUV0});
    const std::vector<float>& uv = loaded.attributes[0].data;
    EXPECT_EQ(corner(loaded.attributes[0], 0), (std::vector<float>{0.1f, -0.1f}));
    // Corner 1 is (0, 0) in set 0; set 1 has u 0 everywhere, so set 2 supplies (2.1, 2.1) and
    // becomes current.
    EXPECT_EQ(corner(loaded.attributes[0], 1), (std::vector<float>{2.1f, -2.1f}));
    // Set 2 stays current: corner 2 reads its 2.2, not set 0's 0.3.
    EXPECT_EQ(corner(loaded.attributes[0], 2), (std::vector<float>{2.2f, -2.2f}));
    EXPECT_EQ(corner(loaded.attributes[0], 3), (std::vector<float>{2.3f, -2.3f}));
    // Corner 4 is (0, 0) in set 2 too: sets 0, 1 and 2 all have u 0 there, so the last one tried
    // (set 2) gives (0, 0) and stays current.
    EXPECT_EQ(corner(loaded.attributes[0], 4), (std::vector<float>{0.0f, -0.0f}));
    EXPECT_EQ(corner(loaded.attributes[0], 5), (std::vector<float>{2.5f, -2.5f}));
    // Six corners of two floats each.
    EXPECT_EQ(uv.size(), 12u);

    // A (0, 0) in the set that became current searches again from set 0.
    mesh.uvSets[2].direct[10] = 0.0;
    mesh.uvSets[2].direct[11] = 0.0;
    Mesh restarted;
    restarted.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestUV0});
    // Corner 5 is now (0, 0) in set 2, so the search restarts at set 0 and finds (0.6, 0.6).
    EXPECT_EQ(corner(restarted.attributes[0], 5), (std::vector<float>{0.6f, -0.6f}));

    // The search runs only over sets below the material count: with one material, set 0 only.
    scene.nodes[static_cast<size_t>(node)].materials.resize(1);
    Mesh single;
    single.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestUV0});
    // Corner 1 keeps set 0's (0, 0) because no other set is tried.
    EXPECT_EQ(corner(single.attributes[0], 1), (std::vector<float>{0.0f, -0.0f}));
    // Corner 3 reads set 0's (0.4, 0.4), since set 0 never stopped being current.
    EXPECT_EQ(corner(single.attributes[0], 3), (std::vector<float>{0.4f, -0.4f}));
}

TEST_F(SceneTest, LightmapComesFromEitherChannelName)
{
    // Both exact names are accepted; each run builds a fresh scene.
    for (const std::string setName : {"UVChannel_4", "UVChannel_4_2"}) {
        FbxScene scene = animatedScene();
        FbxMesh& mesh = nodeMesh(scene, addQuadNode(scene, "quad"));
        // Added first and holding (9, 9), so taking it instead of the wanted set would show in the
        // checks below.
        FbxLayerElement& lightmap = fbxAddUvSet(mesh, "UVChannel_4_20");  // not an exact match
        lightmap.direct = {9, 9};
        lightmap.index = {0, 0, 0, 0, 0, 0};
        FbxLayerElement& wanted = fbxAddUvSet(mesh, setName);
        wanted.direct = {0.5, 0.25, 0.75, 1.0};
        // Indices alternate 0, 1: corner 0 reads (0.5, 0.25) and corner 5 reads (0.75, 1.0),
        // stored with v negated.
        wanted.index = {0, 1, 0, 1, 0, 1};
        Mesh loaded;
        loaded.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestLightmap, RequestPosition});
        ASSERT_EQ(loaded.attributes.size(), 2u);
        // Type 6 is the lightmap, first because it was requested first.
        EXPECT_EQ(loaded.attributes[0].type, 6);
        EXPECT_EQ(corner(loaded.attributes[0], 0), (std::vector<float>{0.5f, -0.25f})) << setName;
        EXPECT_EQ(corner(loaded.attributes[0], 5), (std::vector<float>{0.75f, -1.0f})) << setName;
        EXPECT_NE(logText().find("Loaded attributes: POS \n"), std::string::npos);  // no label of its own
    }
}

TEST_F(SceneTest, DrawRangesFollowMaterialChanges)
{
    // Five triangles, one material index each; ranges are {first, end, material}. In every case
    // here the first range starts at triangle 0 with material 0, so it is empty (0, 0) when
    // triangle 0 uses another material, and each change of index closes a range and opens the
    // next.
    const struct {
        std::vector<int32_t> indices;
        std::vector<MeshPart> parts;
    } cases[] = {
        {{1, 1, 0, 0, 1}, {{0, 0, 0}, {0, 2, 1}, {2, 4, 0}, {4, 5, 1}}},
        {{0, 0, 0, 0, 0}, {{0, 5, 0}}},
        {{0, 1, 0, 1, 1}, {{0, 1, 0}, {1, 2, 1}, {2, 3, 0}, {3, 5, 1}}},
        {{2, 2, 2, 2, 2}, {{0, 0, 0}, {0, 5, 2}}},
    };
    for (const auto& test : cases) {
        FbxScene scene = animatedScene();
        const int node = addQuadNode(scene, "strip", 0, {"a", "b", "c"});
        FbxMesh& mesh = nodeMesh(scene, node);
        // Three more triangles after the fixture's two make five, one per material index.
        for (int i = 0; i < 3; ++i)
            fbxAddPolygon(mesh, {0, 1, 2});
        mesh.materialSets[0].mappingMode = kFbxMapByPolygon;
        mesh.materialSets[0].index = test.indices;
        Mesh loaded;
        loaded.loadFromFbx(&scene, "strip", 0, kNull, kNull, {RequestPosition});
        ASSERT_EQ(loaded.parts.size(), test.parts.size());
        for (size_t p = 0; p < test.parts.size(); ++p) {
            EXPECT_EQ(loaded.parts[p].firstTriangle, test.parts[p].firstTriangle) << p;
            EXPECT_EQ(loaded.parts[p].endTriangle, test.parts[p].endTriangle) << p;
            EXPECT_EQ(loaded.parts[p].materialIndex, test.parts[p].materialIndex) << p;
        }
    }
}

TEST(MeshLoadDeathTest, NormalCountWaitsForTheNextFatalMessage)
{
    FbxScene scene = animatedScene();
    FbxMesh& mesh = nodeMesh(scene, addQuadNode(scene, "quad"));
    // A second normal set, making the count 2.
    mesh.normalSets.push_back(mesh.normalSets[0]);
    // The count message ends without a line break, so it joins the text that follows; "next" shows
    // loading went on and that message alone did not stop it.
    EXPECT_FATAL(
        {
            Mesh loaded;
            loaded.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestNormal});
            if (loaded.attributes.size() == 1)  // loading went on
                errorLog << "next" << std::endl;
        },
        "Unsupported normal count: 2next");
    mesh.normalSets.clear();
    // With no normal set the count-0 message is followed by the fatal missing-NORMAL message, and
    // the two read as one line.
    EXPECT_FATAL(
        {
            Mesh loaded;
            loaded.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestNormal});
        },
        "Unsupported normal count: 0quaddoesn't contain NORMAL");
}

TEST(MeshLoadDeathTest, FatalMessages)
{
    // Each case breaks a fresh copy of the scene and loads "quad" from the root.
    const struct {
        std::string message;
        std::vector<int> request;
        // Edits the fresh scene; the cases pass captureless lambdas, which convert to this
        // pointer.
        void (*breakIt)(FbxScene&, FbxMesh&);
    } cases[] = {
        {"quad contains polygons with more than 3 vertices", {RequestPosition},
         [](FbxScene&, FbxMesh& m) { fbxAddPolygon(m, {0, 1, 2, 3}); }},
        {"quaddoesn't contain UV0", {RequestUV0}, [](FbxScene&, FbxMesh& m) { m.uvSets.clear(); }},
        {"quadhas UV0 mapped using unsupported mapping mode", {RequestUV0},
         [](FbxScene&, FbxMesh& m) { m.uvSets[0].mappingMode = kFbxMapByControlPoint; }},
        {"Lightmap not found!", {RequestLightmap}, [](FbxScene&, FbxMesh&) {}},
        {"quadhas Lightmap mapped using unsupported mapping mode", {RequestLightmap},
         [](FbxScene&, FbxMesh& m) { fbxAddUvSet(m, "UVChannel_4", kFbxMapByPolygon); }},
        {"quadhas NORMAL mapped using unsupported mapping mode", {RequestNormal},
         [](FbxScene&, FbxMesh& m) { m.normalSets[0].mappingMode = kFbxMapByControlPoint; }},
        {"quadhas NORMAL mapped using unsupported mapping mode", {RequestNormal},
         [](FbxScene&, FbxMesh& m) { m.normalSets[0].referenceMode = kFbxRefIndexToDirect; }},
        {"quadcontains strange element material count! ", {RequestPosition},
         [](FbxScene&, FbxMesh& m) { m.materialSets.push_back(m.materialSets[0]); }},
        {"quadcontains strange element material count! ", {RequestPosition},
         [](FbxScene&, FbxMesh& m) { m.materialSets.clear(); }},
        {"Unsupported material element mapping mode", {RequestPosition},
         [](FbxScene&, FbxMesh& m) { m.materialSets[0].mappingMode = kFbxMapByPolygonVertex; }},
        {"quadhas invalid texture count", {RequestPosition},
         [](FbxScene& s, FbxMesh&) {
             // Three AmbientColor textures on material 0.
             for (int i = 0; i < 3; ++i)
                 fbxAddFileTexture(s, 0, "AmbientColor", "a.jpg");
         }},
        // Unsafe input stopped with messages of our own.
        {"scene: mesh quad: triangle 1 uses control point 3 of 3", {RequestPosition},
         [](FbxScene&, FbxMesh& m) { m.controlPoints.pop_back(); }},
        {"scene: mesh quad: UV set \"map1\" has no entry for corner 5", {RequestUV0},
         [](FbxScene&, FbxMesh& m) { m.uvSets[0].index[5] = 4; }},
        {"scene: mesh quad: 5 normals for 6 corners", {RequestNormal},
         [](FbxScene&, FbxMesh& m) { m.normalSets[0].direct.resize(15); }},
        {"scene: mesh quad: the bounding box needs the position attribute first", {RequestUV0, RequestBounds},
         [](FbxScene&, FbxMesh&) {}},
    };
    // Among the last cases: dropping control point 3 leaves triangle 1 naming a point of only 3;
    // UV index 4 on corner 5 points past the four UV pairs; 15 floats are 5 normals for 6 corners;
    // bounds requested without position stop the load.
    for (const auto& test : cases) {
        FbxScene scene = animatedScene();
        addQuadNode(scene, "quad");
        // scene.meshes[0] is the fixture's mesh, the only one in the scene.
        test.breakIt(scene, scene.meshes[0]);
        EXPECT_FATAL(
            {
                Mesh mesh;
                mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, test.request);
            },
            test.message);
    }
}

TEST(MeshLoadDeathTest, NodeLookupMessages)
{
    FbxScene scene = animatedScene();
    const int grand = fbxAddNode(scene, "grand");
    const int parent = fbxAddNode(scene, "parent", grand);
    addQuadNode(scene, "quad", parent);
    // A node holding a light, not a mesh.
    fbxAddLight(scene, fbxAddNode(scene, "lamp"), 1, {1, 1, 1}, 100.0);
    // Each name is searched one level down: with no parent the mesh is looked for among the root's
    // children, so the nested quad is not found; a given parent is found first and the mesh among
    // its children, so quad is not a child of grand; a second parent is found first and the parent
    // under it.
    const struct {
        std::string name;
        int instances;
        std::string parent;
        std::string parentTwo;
        std::string message;
    } cases[] = {
        {"quad", 0, kNull, kNull, "quad not found in scene "},
        {"quad", 2, kNull, kNull, "quad not found in scene "},  // looks for "quad_(1)"
        {"quad", 0, "parent", kNull, "Parent:parent not found in scene "},
        {"quad", 0, "grand", kNull, "Mesh:quad not found in scene "},
        {"quad", 0, "parent", "grandpa", "Parent Two:grandpa not found in scene "},
        {"quad", 0, "parents", "grand", "Parent:parents not found in scene "},
        {"quadd", 0, "parent", "grand", "Mesh:quadd not found in scene "},
        {"lamp", 0, kNull, kNull, "scene: node lamp holds no mesh"},
    };
    for (const auto& test : cases)
        EXPECT_FATAL(
            {
                Mesh mesh;
                mesh.loadFromFbx(&scene, test.name, test.instances, test.parent, test.parentTwo, {RequestPosition});
            },
            test.message);
    // Instances need their animated nodes, found by name under the root.
    FbxScene instanced = animatedScene();
    // Only the first instance node exists, so asking for two fails on r_(2).
    addQuadNode(instanced, "r_(1)");
    EXPECT_FATAL(
        {
            Mesh mesh;
            mesh.loadFromFbx(&instanced, "r", 2, kNull, kNull, {RequestPosition});
        },
        "r_(2) not found in scene ");
}

TEST_F(SceneTest, OnlyTheMeshNamedKoncowkaNegatesItsXRotation)
{
    // Axis mode 0 through the Lightwave comment and a 90 degree X rotation; only a node loaded
    // under exactly koncowka without instancing has that rotation negated, giving -1 instead of 1.
    const struct {
        std::string node;
        int instances;
        float yToZ;  // element (2, 1) of the model matrix for RX = 90 in axis mode 0
    } cases[] = {
        {"koncowka", 0, -1.0f},
        {"koncowkaTwo", 0, 1.0f},
        {"koncowka", 1, 1.0f},  // named "koncowka_(1)"
    };
    for (const auto& test : cases) {
        FbxScene scene = animatedScene();
        scene.comment = "Lightwave";
        // Instanced cases need the _(1) suffix on the node.
        const std::string nodeName = test.node + (test.instances ? "_(1)" : "");
        scene.nodes[static_cast<size_t>(addQuadNode(scene, nodeName))].rotation = {90.0, 0.0, 0.0};
        Mesh mesh;
        mesh.loadFromFbx(&scene, test.node, test.instances, kNull, kNull, {RequestPosition});
        EXPECT_NEAR(mesh.modelMatrix(0.0f, false, false).at(2, 1), test.yToZ, 1e-6f) << mesh.name;
    }
}
