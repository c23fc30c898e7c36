// Materials: defaults, channels and texture names, the material file, the tweak-bar entries.
#include "scene/Material.h"
#include "scene/MaterialFile.h"
#include "scene/Mesh.h"
#include "scene/TextModeCodec.h"

#include "core/TweakBar.h"
#include "MeshFixtures.h"
#include "SceneTestSupport.h"
#include "TestUser.h"

#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>

using scenetest::SceneTest;
using scenetest::addQuadNode;
using scenetest::animatedScene;

namespace {

const std::string kNull = "null";

float fromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Every field of the record, in file order.
std::vector<float> fields(const Material& m)
{
    return {m.diffuse, m.specular.x, m.specular.y, m.specular.z, m.specularReserved, m.shininess, m.dgA,
            m.dgB, m.dgC, m.dgD, m.edgeWidth, m.edgeOverhang, m.creaseThreshold, m.renderSilhouettes};
}

}  // namespace

TEST(MaterialTest, Defaults)
{
    const Material m;
    EXPECT_EQ(m.name, "default");
    ASSERT_EQ(m.textures.size(), 4u);
    for (const Texture& t : m.textures) {
        EXPECT_EQ(t.name, "empty");
        EXPECT_EQ(t.id, kNoTexture);
        EXPECT_EQ(t.slot, -1);
    }
    EXPECT_EQ(fields(m), (std::vector<float>{1.0f, 0, 0, 0, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f, 0.001f, 0.01f, 0.6f, 0}));
}

TEST(MaterialTest, TextureNamesFromFileNames)
{
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"C:\\maps\\wall.jpg", "wall"},
        {"textures/wall.jpg", "wall"},
        {"lm/building_lm.exr", "building_lm.exr"},
        {"shadow.exr.png", "shadow.exr.png"},   // "exr" anywhere keeps the whole name
        {"exr/wall.jpg", "wall.jpg"},           // directories included
        {"maps.v2/wall", "wall"},               // no dot after the last separator
        {"wall", "wall"},
        {"a/b\\c.jpg", "b\\c"},                 // a slash is preferred to a backslash
    };
    for (const auto& test : cases)
        EXPECT_EQ(textureNameFromFile(test.file), test.name) << test.file;
}

TEST_F(SceneTest, ChannelsWithTexturesAreLoggedAndOnlyRequestedOnesLoad)
{
    FbxScene scene = animatedScene();
    const int node = addQuadNode(scene, "quad", 0, {"first", "second"});
    fbxAddFileTexture(scene, 0, "EmissiveColor", "lm/quad_lm.exr");
    fbxAddFileTexture(scene, 0, "DiffuseColor", "C:\\maps\\wall.jpg");
    fbxAddFileTexture(scene, 0, "DiffuseColor", "C:\\maps\\wall2.jpg");  // two sources are allowed
    (void)node;
    Mesh mesh;
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
    EXPECT_NE(logText().find("Loaded textures: DiffuseColorEmissiveColor\nLoaded textures: \n"), std::string::npos)
        << logText();
    EXPECT_EQ(mesh.materials[0].name, "first");
    EXPECT_EQ(mesh.materials[1].name, "second");
    EXPECT_EQ(mesh.materials[0].textures[0].id, kNoTexture);
    EXPECT_EQ(mesh.materials[0].textures[1].id, kNoTexture);
}

TEST_F(SceneTest, MaterialFileWrittenAtExitReadsBackEqual)
{
    std::filesystem::create_directory("materials");
    FbxScene scene = animatedScene();
    addQuadNode(scene, "quad", 0, {"a", "b"});
    {
        Mesh mesh;
        mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
    }
    // Two records of 56 bytes; the default edge overhang 0.01f (0x3C23D70A) stores one extra CR.
    const std::string defaults = scenetest::readFile("materials/quad.material");
    EXPECT_EQ(defaults.size(), 114u);
    EXPECT_EQ(defaults.substr(44, 5), std::string("\x0d\x0a\xd7\x23\x3c", 5));
    std::vector<float> edited;
    {
        Mesh mesh;
        mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
        EXPECT_EQ(fields(mesh.materials[1]), fields(Material()));
        mesh.materials[1].shininess = 12.5f;
        mesh.materials[1].specular = {0.25f, 0.5f, 1.0f};
        mesh.materials[1].specularReserved = 3.0f;
        mesh.materials[0].edgeWidth = fromBits(0x3A0A0A0Au);  // three 0x0A bytes
        edited = fields(mesh.materials[0]);
        const std::vector<float> second = fields(mesh.materials[1]);
        edited.insert(edited.end(), second.begin(), second.end());
    }
    const std::string stored = scenetest::readFile("materials/quad.material");
    EXPECT_EQ(stored.size(), 117u);
    EXPECT_EQ(stored.substr(40, 7), std::string("\x0d\x0a\x0d\x0a\x0d\x0a\x3a", 7));
    Mesh mesh;
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
    std::vector<float> read = fields(mesh.materials[0]);
    const std::vector<float> second = fields(mesh.materials[1]);
    read.insert(read.end(), second.begin(), second.end());
    EXPECT_EQ(read, edited);
}

TEST(MaterialFileTest, ShortAndLongFilesFillWhatTheyHold)
{
    std::vector<Material> materials(2);
    std::string bytes;
    for (int f = 0; f < 15; ++f) {
        const float value = static_cast<float>(f + 1);
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    }
    // 60 bytes: the first material fully, the second's diffuse factor only.
    unpackMaterialRecords(bytes, materials);
    EXPECT_EQ(fields(materials[0]), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(materials[1].diffuse, 15.0f);
    EXPECT_EQ(materials[1].dgA, 0.2f);

    // Two bytes replace the low half of the first float only.
    std::vector<Material> partial(1);
    unpackMaterialRecords(std::string("\x12\x34", 2), partial);
    EXPECT_EQ(partial[0].diffuse, fromBits(0x3F803412u));  // 1.0f is 0x3F800000
    EXPECT_EQ(partial[0].specular.x, 0.0f);

    // Bytes beyond the last material are ignored; packing gives the same records back.
    std::vector<Material> one(1);
    unpackMaterialRecords(bytes, one);
    EXPECT_EQ(packMaterialRecords(one), bytes.substr(0, 56));
    EXPECT_EQ(packMaterialRecords(materials).size(), 112u);
}

TEST_F(SceneTest, FatalErrorWhileLoadingLeavesTheMaterialFileAlone)
{
    // The exit after a fatal message destroys the static objects, the show's meshes among them.
    const std::string tuned(112, '\x01');
    scenetest::writeFile("materials/quad.material", tuned);
    scenetest::writeFile("materials/quad_(1).material", tuned);
    const struct {
        const char* message;
        int instances;
        void (*breakIt)(FbxScene&);
    } cases[] = {
        {"quad contains polygons with more than 3 vertices", 0,
         [](FbxScene& s) { fbxAddPolygon(s.meshes[0], {0, 1, 2, 3}); }},
        {"Unsupported material element mapping mode", 0,
         [](FbxScene& s) { s.meshes[0].materialSets[0].mappingMode = kFbxMapByPolygonVertex; }},
        {"quad_(2) not found in scene ", 2, [](FbxScene& s) { s.nodes[1].name = "quad_(1)"; }},
    };
    for (const auto& test : cases) {
        FbxScene scene = animatedScene();
        addQuadNode(scene, "quad", 0, {"a", "b"});
        test.breakIt(scene);
        EXPECT_FATAL(
            {
                static Mesh mesh;
                mesh.loadFromFbx(&scene, "quad", test.instances, kNull, kNull, {RequestPosition});
            },
            test.message);
        EXPECT_EQ(scenetest::readFile("materials/quad.material"), tuned) << test.message;
        EXPECT_EQ(scenetest::readFile("materials/quad_(1).material"), tuned) << test.message;
    }
}

TEST_F(SceneTest, AMeshWithoutANameOrAFolderWritesNoMaterialFile)
{
    FbxScene scene = animatedScene();
    addQuadNode(scene, "quad", 0, {"a"});
    {
        Mesh mesh;
        mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
        restartLog();
    }
    EXPECT_FALSE(std::filesystem::exists("materials"));  // no folder: nothing, no message
    EXPECT_EQ(logText(), "");
    std::filesystem::create_directory("materials");
    {
        Mesh unloaded;  // as a start that failed before loading leaves the show's meshes
    }
    {
        Mesh nameless;
        nameless.materials.resize(1);
        nameless.materialsRead = true;
    }
    EXPECT_TRUE(std::filesystem::is_empty("materials"));
}

namespace {

namespace fs = std::filesystem;
using testsupport::kNobody;
using testsupport::kOtherUser;

// A tuned material file of two materials: every byte 0x01 (no 0x0A, so stored as it is).
const std::string kTuned(112, '\x01');

// The stored file after a play that read the tuned file, or found none, and set the first
// material's diffuse factor to 0.5.
std::string savedAfterPlay(bool tuned)
{
    std::vector<Material> materials(2);
    if (tuned)
        unpackMaterialRecords(kTuned, materials);
    materials[0].diffuse = 0.5f;
    return encodeTextMode(packMaterialRecords(materials));
}

struct stat linkStatus(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Gives the file to the user when this process may (as root); other runs own what they make.
void giveTo(const fs::path& path, uid_t uid)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    }
}

// The user an ordinary user's case runs as: nobody for root, else the user running the tests.
uid_t ordinaryUser()
{
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

// Loads the quad mesh in a child process working in folder, as an ordinary user or as this process's
// user, sets its first diffuse factor to 0.5 and lets it write its material file as at exit.
void playIn(const fs::path& folder, bool asOrdinaryUser, FbxScene& scene)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(022);
        if (::chdir(folder.c_str()) != 0 ||
            (asOrdinaryUser && ::geteuid() == 0 && !testsupport::becomeUser(kNobody)))
            ::_exit(8);
        {
            Mesh mesh;
            mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
            mesh.materials[0].diffuse = 0.5f;
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The user's link materials/quad.material (to a file in store/) in a materials/ of the user's.
void linkOfTheUser(const char* to)
{
    giveTo("materials", kNobody);
    fs::create_symlink(to, "materials/quad.material");
    giveTo("materials/quad.material", kNobody);
}

// Root's file that another user's link led to, as it was.
void rootsFileUntouched(const char* file)
{
    EXPECT_EQ(testsupport::readFile(file), kTuned);
    const struct stat info = linkStatus(file);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

}  // namespace

// What the material file is stays as it was after the save at exit: a link stays a link and its
// file gets the values, a file of several names keeps them, another user's file keeps its owner,
// and a file that could not be read is not written over. A link is followed only when it is the
// runner's own or its owner owns what it leads to: behind any other link (planted by a user in a
// folder that root plays in) nothing is read or written, and loading says so. Each case plays in a
// folder of its own (holding materials/ and store/, the folder links lead to), in a process of its
// own.
TEST_F(SceneTest, MaterialFilesStayWhatTheyAreAfterTheSaveAtExit)
{
    // Another user's 0666 file keeps its owner, group and mode, whoever saves it.
    void (*const keptAsTheOtherUsers)() = [] {
        const struct stat info = linkStatus("materials/quad.material");
        EXPECT_EQ(info.st_uid, kOtherUser);
        EXPECT_EQ(info.st_gid, kOtherUser);
        EXPECT_EQ(info.st_mode & 07777, 0666u);
    };
    const std::string behindLink = "scene: material file materials/quad.material is behind another user's link ";
    const std::string leftAlone = "; it is left as it is at exit\n";
    const struct {
        const char* what;
        bool asOrdinaryUser;  // played by an ordinary user, not this process's user
        bool needsRoot;       // sets up files of other users
        void (*setUp)();      // in the case's folder
        const char* holder;   // the file that then holds the values of the play, or none
        bool tuned;           // the values read were the tuned ones
        void (*check)();      // what else holds afterwards
        std::string logged;   // the line loading writes about the file, or none
    } cases[] = {
        {"a symbolic link", false, false,
         [] {
             testsupport::writeFile("store/tuned.material", kTuned);
             fs::create_symlink("../store/tuned.material", "materials/quad.material");
         },
         "store/tuned.material", true,
         [] {
             EXPECT_EQ(fs::read_symlink("materials/quad.material"), "../store/tuned.material");
             EXPECT_EQ(std::distance(fs::directory_iterator("store"), fs::directory_iterator()), 1);
         },
         ""},
        {"a hard link", false, false,
         [] {
             testsupport::writeFile("store/tuned.material", kTuned);
             fs::create_hard_link("store/tuned.material", "materials/quad.material");
         },
         "materials/quad.material", true,
         [] {
             EXPECT_EQ(fs::hard_link_count("materials/quad.material"), 2u);
             EXPECT_TRUE(fs::equivalent("materials/quad.material", "store/tuned.material"));
         },
         ""},
        {"a symbolic link that leads to no file", false, false,
         [] { fs::create_symlink("../store/new.material", "materials/quad.material"); }, "store/new.material", false,
         [] {
             EXPECT_TRUE(fs::is_symlink("materials/quad.material"));
             EXPECT_EQ(linkStatus("store/new.material").st_mode & 07777, 0644u);
         },
         ""},
        {"another user's file, saved by root", false, true,
         [] {
             testsupport::writeFile("materials/quad.material", kTuned);
             giveTo("materials/quad.material", kOtherUser);
             fs::permissions("materials/quad.material", fs::perms(0666));
         },
         "materials/quad.material", true, keptAsTheOtherUsers, ""},
        {"another user's file, saved by a user", true, true,
         [] {
             giveTo("materials", kNobody);
             testsupport::writeFile("materials/quad.material", kTuned);
             giveTo("materials/quad.material", kOtherUser);
             fs::permissions("materials/quad.material", fs::perms(0666));
         },
         "materials/quad.material", true, keptAsTheOtherUsers, ""},
        {"the user's file in a folder the user cannot write", true, false,
         [] {
             testsupport::writeFile("materials/quad.material", kTuned);
             giveTo("materials/quad.material", ordinaryUser());
             fs::permissions("materials", fs::perms(0555));
         },
         "materials/quad.material", true,
         [] {
             EXPECT_EQ(linkStatus("materials/quad.material").st_uid, ordinaryUser());
             fs::permissions("materials", fs::perms(0755));
         },
         ""},
        {"a file its owner may write but not read", true, false,
         [] {
             giveTo("materials", ordinaryUser());
             testsupport::writeFile("materials/quad.material", kTuned);
             giveTo("materials/quad.material", ordinaryUser());
             fs::permissions("materials/quad.material", fs::perms(0200));
         },
         nullptr, true,
         [] {
             EXPECT_EQ(linkStatus("materials/quad.material").st_mode & 07777, 0200u);
             // Its owner (this process, when not root) may make it readable to look.
             fs::permissions("materials/quad.material", fs::perms::owner_read, fs::perm_options::add);
             EXPECT_EQ(testsupport::readFile("materials/quad.material"), kTuned);
         },
         "scene: material file materials/quad.material cannot be read (Permission denied)" + leftAlone},
        {"the user's own link to a file the user may write, saved by the user", true, false,
         [] {
             giveTo("materials", ordinaryUser());
             testsupport::writeFile("store/shared.material", kTuned);
             fs::permissions("store/shared.material", fs::perms(0666));
             fs::create_symlink("../store/shared.material", "materials/quad.material");
             giveTo("materials/quad.material", ordinaryUser());
         },
         "store/shared.material", true,
         [] {
             EXPECT_TRUE(fs::is_symlink("materials/quad.material"));
             EXPECT_EQ(linkStatus("store/shared.material").st_uid, ::geteuid());
         },
         ""},
        {"a user's link to the user's own file, saved by root", false, true,
         [] {
             giveTo("store", kNobody);
             testsupport::writeFile("store/user.material", kTuned);
             giveTo("store/user.material", kNobody);
             linkOfTheUser("../store/user.material");
         },
         "store/user.material", true,
         [] {
             EXPECT_EQ(fs::read_symlink("materials/quad.material"), "../store/user.material");
             const struct stat info = linkStatus("store/user.material");
             EXPECT_TRUE(S_ISREG(info.st_mode));
             EXPECT_EQ(info.st_uid, kNobody);
             EXPECT_EQ(info.st_gid, kNobody);
             EXPECT_EQ(info.st_mode & 07777, 0644u);
         },
         ""},
        {"a user's link to root's file elsewhere, saved by root", false, true,
         [] {
             testsupport::writeFile("store/root.material", kTuned);
             linkOfTheUser("../store/root.material");
         },
         nullptr, true,
         [] {
             rootsFileUntouched("store/root.material");
             EXPECT_EQ(fs::read_symlink("materials/quad.material"), "../store/root.material");
         },
         behindLink + "(symbolic link materials/quad.material of user 65534 leads to a file of user 0)" + leftAlone},
        {"a user's link to nothing in root's folder, saved by root", false, true,
         [] { linkOfTheUser("../store/new.material"); }, nullptr, false,
         [] {
             EXPECT_TRUE(fs::is_empty("store"));
             EXPECT_EQ(fs::read_symlink("materials/quad.material"), "../store/new.material");
         },
         behindLink + "(symbolic link materials/quad.material of user 65534 leads to no file)" + leftAlone},
        {"root's own link to a user's link to root's file, saved by root", false, true,
         [] {
             giveTo("materials", kNobody);
             testsupport::writeFile("store/root.material", kTuned);
             fs::create_symlink("root.material", "store/hop");
             giveTo("store/hop", kNobody);
             fs::create_symlink("../store/hop", "materials/quad.material");
         },
         nullptr, true, [] { rootsFileUntouched("store/root.material"); },
         behindLink + "(symbolic link materials/../store/hop of user 65534 leads to a file of user 0)" + leftAlone},
        {"a user's link in place of the folder, to root's folder, saved by root", false, true,
         [] {
             fs::remove("materials");
             testsupport::writeFile("store/quad.material", kTuned);
             fs::create_symlink("store", "materials");
             giveTo("materials", kNobody);
         },
         nullptr, true, [] { rootsFileUntouched("store/quad.material"); },
         behindLink + "(symbolic link materials of user 65534 leads to a folder of user 0)" + leftAlone},
        {"a user's links on the names of temporaries, to root's private file, saved by root", false, true,
         [] {
             giveTo("materials", kNobody);
             testsupport::writeFile("materials/quad.material", kTuned);
             giveTo("materials/quad.material", kNobody);
             testsupport::writeFile("store/private", kTuned);
             fs::permissions("store/private", fs::perms(0600));
             // The names a save once took, "<name>.tmp<pid>", for the process numbers to come.
             for (pid_t pid = ::getpid(); pid < ::getpid() + 2000; ++pid) {
                 const std::string name = "materials/quad.material.tmp" + std::to_string(pid);
                 fs::create_symlink("../store/private", name);
                 giveTo(name, kNobody);
             }
         },
         "materials/quad.material", true,
         [] {
             EXPECT_EQ(testsupport::readFile("store/private"), kTuned);
             const struct stat info = linkStatus("store/private");
             EXPECT_EQ(info.st_uid, 0u);
             EXPECT_EQ(info.st_mode & 07777, 0600u);
             const struct stat saved = linkStatus("materials/quad.material");
             EXPECT_TRUE(S_ISREG(saved.st_mode));
             EXPECT_EQ(saved.st_uid, kNobody);
             EXPECT_TRUE(fs::is_symlink("materials/quad.material.tmp" + std::to_string(::getpid())));
         },
         ""},
    };
    FbxScene scene = animatedScene();
    addQuadNode(scene, "quad", 0, {"a", "b"});
    std::string skipped;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            skipped += std::string(" ") + c.what + " (needs root);";
            continue;
        }
        const fs::path folder = dir / ("case" + std::to_string(i));
        fs::create_directories(folder / "materials");
        fs::create_directories(folder / "store");
        fs::current_path(folder);
        c.setUp();
        restartLog();
        playIn(folder, c.asOrdinaryUser, scene);
        if (c.holder) {
            EXPECT_EQ(testsupport::readFile(c.holder), savedAfterPlay(c.tuned));
        }
        c.check();
        // Only a file left as it is at exit is named in the log, when it is loaded.
        const std::string log = logText();
        if (c.logged.empty()) {
            EXPECT_EQ(log.find("material file"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        // No temporary is left; the links planted on such names stay.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            EXPECT_TRUE(entry.path().string().find(".tmp") == std::string::npos || entry.is_symlink()) << entry.path();
        }
        fs::current_path(dir);
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not run:" << skipped;
}

TEST_F(SceneTest, TweakBarShowsTheSelectedMaterial)
{
    FbxScene scene = animatedScene();
    addQuadNode(scene, "quad", 0, {"a", "b", "c"});
    Mesh mesh;
    mesh.loadFromFbx(&scene, "quad", 0, kNull, kNull, {RequestPosition});
    TwBar modelBar{"Model Tweak Bar", {}};  // the registry's bars are never freed; a local one is
    TwBar* bar = &modelBar;
    mesh.updateTweakBar(bar);
    const char* names[] = {"quadl", "quads", "quadd", "quadsp", "quadsh", "quadew", "quadeo", "quaddga",
                           "quaddgb", "quaddgc", "quaddgd", "quadct", "quadrs", "quadse"};
    ASSERT_EQ(bar->entries.size(), 14u);
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(bar->entries[i].name, names[i]);
    EXPECT_EQ(bar->entries[0].def, "label='quad - a(3)'");
    EXPECT_EQ(bar->entries[1].value, &mesh.selectedMaterial);
    EXPECT_EQ(bar->entries[1].type, TW_TYPE_UINT32);
    EXPECT_EQ(bar->entries[3].type, TW_TYPE_COLOR3F);
    EXPECT_EQ(bar->entries[3].value, &mesh.materials[0].specular);
    EXPECT_EQ(bar->entries[11].def, "label = 'Crease threshold' step=0.01 min=-0.01 max=3.15");
    EXPECT_EQ(bar->entries[13].kind, TW_ENTRY_SEPARATOR);
    // Nothing changes while the selection stays.
    mesh.updateTweakBar(bar);
    EXPECT_EQ(bar->entries.size(), 14u);
    // Beyond the last material: the last one is shown and the number set back.
    mesh.selectedMaterial = 9;
    mesh.updateTweakBar(bar);
    EXPECT_EQ(mesh.selectedMaterial, 2u);
    EXPECT_EQ(mesh.shownMaterial, 2u);
    ASSERT_EQ(bar->entries.size(), 14u);
    EXPECT_EQ(bar->entries[0].def, "label='quad - c(3)'");
    EXPECT_EQ(twFindEntry(bar, "quadd")->value, &mesh.materials[2].diffuse);
}
