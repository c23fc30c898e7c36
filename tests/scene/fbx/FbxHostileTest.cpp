// Files that are missing, truncated, corrupt or built to hurt: every one must give a clear error
// (or, for harmless damage, a scene), never a crash, a hang or unbounded memory.
#include "FbxTestFiles.h"
#include "FbxTestScene.h"

#include "scene/fbx/FbxFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Parses bytes in memory the way the importer does; returns the error ("" on success).
std::string parse(std::string_view bytes)
{
    // Mirrors the importer without touching disk: fbxIsBinary picks the reader, and the scene is
    // built only when the records parsed, so a reader error is never overwritten by a builder
    // error.
    FbxRecord root;
    FbxScene scene;
    std::string error;
    bool ok = fbxIsBinary(bytes) ? fbxReadBinary(bytes, root, error) : fbxReadAscii(bytes, root, error);
    if (ok)
        ok = fbxSceneFromRecords(root, scene, error);
    // A failure with an empty message becomes "(no text)", so an empty return means success only
    // and the truncation loop's comparison with "" cannot take a silent failure for a parse.
    return ok ? std::string() : (error.empty() ? std::string("(no text)") : error);
}

std::string testFile()
{
    return fbxWriteBinary(fbxSceneToRecords(makeTestScene()));
}

template <typename T>
std::string bytesOf(T v)
{
    // Copies the object's in-memory bytes, so a field comes out in host byte order and sizeof(T)
    // long: bytesOf<uint32_t>(4) gives four bytes.
    return std::string(reinterpret_cast<const char*>(&v), sizeof(v));
}

}  // namespace

TEST(FbxHostile, MissingOrForeignFileFailsAtInitialize)
{
    FbxIOSettings settings{"IOSRoot"};
    FbxImporter importer;
    // A missing path must already fail in initialize, before any import, with "cannot open" in
    // lastError.
    EXPECT_FALSE(importer.initialize(fbxTempPath("does-not-exist.fbx"), &settings));
    EXPECT_NE(importer.lastError.find("cannot open"), std::string::npos) << importer.lastError;
    const std::string folder = fbxTempPath("folder.fbx");
    std::filesystem::create_directories(folder);
    FbxImporter onFolder;
    EXPECT_FALSE(onFolder.initialize(folder, &settings));
    // The whole message is checked: the fbx: prefix, the path and the "(is a directory)" reason.
    EXPECT_EQ(onFolder.lastError, "fbx: cannot open " + folder + " (is a directory)");
    std::filesystem::remove(folder);

    std::string path = fbxTempPath("foreign.fbx");
    // A PNG signature followed by text matches neither format, and initialize must say so rather
    // than hand the bytes to either reader.
    writeBytes(path, "\x89PNG\r\n\x1a\n not a scene");
    FbxImporter second;
    EXPECT_FALSE(second.initialize(path, &settings));
    EXPECT_NE(second.lastError.find("neither binary nor ASCII"), std::string::npos) << second.lastError;
    std::filesystem::remove(path);
}

TEST(FbxHostile, ImportFailureLeavesReasonAndEmptyScene)
{
    std::string bytes = testFile();
    FbxScene scene;
    std::string error;
    // Half the bytes end mid-record: the error must start with the binary reader's byte-position
    // prefix, and the scene must keep only node 0 and no meshes, so no partial import leaks out.
    EXPECT_FALSE(importBytes(bytes.substr(0, bytes.size() / 2), scene, error, "half.fbx"));
    EXPECT_EQ(error.rfind("fbx: binary at byte ", 0), 0u) << error;
    EXPECT_EQ(scene.nodes.size(), 1u);
    EXPECT_TRUE(scene.meshes.empty());
}

TEST(FbxHostile, EveryTruncationAndByteFlipIsHandled)
{
    std::string bytes = testFile();
    // Cut anywhere before the top-level end marker: always an error.
    size_t recordsEnd = bytes.size() - 160 - 13;
    // Lengths 0, 3, 6 and so on below recordsEnd are tried; ASSERT stops at the first cut that
    // parses, and the message names it.
    for (size_t n = 0; n < recordsEnd; n += 3)
        ASSERT_NE(parse(std::string_view(bytes).substr(0, n)), "") << "cut at " << n;
    // Damage anywhere: an error or a scene, nothing else (the sanitizer build checks the rest).
    for (size_t i = 27; i < bytes.size(); i += 5) {
        std::string damaged = bytes;
        // XOR with 0x5a changes four bits, so the damaged copy always differs from the original at
        // i.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
        // The result is ignored: any error or scene passes, and only a crash, a hang or a
        // sanitizer report fails.
        parse(damaged);
    }
}

TEST(FbxHostile, HostileBinaryRecords)
{
    // Each case builds a one-record binary file from raw value bytes and a claimed value count; an
    // array value is laid out as type letter, entry count, encoding (1 compressed, 0 raw), byte
    // length, then data. For example, 100 raw "d" entries need 800 bytes, so the 8 given fail with
    // "stored in 8 bytes".
    const struct {
        const char* what;
        std::string file;
        const char* error;
    } cases[] = {
        {"huge compressed count",
         fbxBinaryWithRecord("A", "i" + bytesOf<uint32_t>(0x7fffffff) + bytesOf<uint32_t>(1) + bytesOf<uint32_t>(4) + "abcd", 1),
         "claims 2147483647 entries"},
        {"bad zlib data",
         fbxBinaryWithRecord("A", "i" + bytesOf<uint32_t>(4) + bytesOf<uint32_t>(1) + bytesOf<uint32_t>(8) + "xxxxxxxx", 1),
         "bad zlib data"},
        {"raw array size mismatch",
         fbxBinaryWithRecord("A", "d" + bytesOf<uint32_t>(100) + bytesOf<uint32_t>(0) + bytesOf<uint32_t>(8) + "12345678", 1),
         "stored in 8 bytes"},
        {"string past the end", fbxBinaryWithRecord("A", "S" + bytesOf<uint32_t>(1000) + "ab", 1), "past the end"},
        {"absurd value count", fbxBinaryWithRecord("A", "I" + bytesOf<int32_t>(1), 1000000), "claims 1000000 values"},
        {"unknown type", fbxBinaryWithRecord("A", "Q", 1), "unknown value type"},
        {"old version", [] {
             std::string f = fbxBinaryWithRecord("A", "", 0);
             uint32_t v = 6100;
             // Only the 4-byte version word at offset 23 is changed in an otherwise valid file, so
             // only the version check can reject it.
             std::memcpy(f.data() + 23, &v, 4);
             return f;
         }(), "version 6100 is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = parse(c.file);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }

    std::string pastEnd = fbxBinaryWithRecord("A", "", 0);
    uint32_t far = 0x7fffffff;
    // Offset 27 holds the first record's end offset; pointing it far past the file must be caught
    // as leaving its parent rather than followed.
    std::memcpy(pastEnd.data() + 27, &far, 4);
    EXPECT_NE(parse(pastEnd).find("outside its parent"), std::string::npos);
    // An end inside the record's own header (found by the fuzzer).
    std::string insideHeader = fbxBinaryWithRecord("Name", "", 0);
    uint32_t near = 30;
    // 30 falls inside that end-offset word itself, an end before the record's header is over.
    std::memcpy(insideHeader.data() + 27, &near, 4);
    EXPECT_NE(parse(insideHeader).find("outside its parent"), std::string::npos);

    // Nesting deeper than any writer makes.
    FbxRecord root;
    FbxRecord* r = &root;
    // fbxAddChild returns the new child, so r walks down and the root gains a 100-level chain that
    // the writer accepts but the reader must refuse.
    for (int i = 0; i < 100; ++i)
        r = &fbxAddChild(*r, "N", {fbxInt32(i)});
    EXPECT_NE(parse(fbxWriteBinary(root)).find("nested deeper"), std::string::npos);
}

// Arrays that pass the per-array ratio check can still decode to gigabytes together: what one file
// may decode to is bounded, and the array that would pass the bound is refused before it is
// inflated or allocated.
TEST(FbxHostile, ArraysDecodingPastTheBoundAreRefused)
{
    // Two compressed arrays and a raw one of 1000 entries: 24000 bytes once read.
    const std::string raw = "b" + bytesOf<uint32_t>(1000) + bytesOf<uint32_t>(0) + bytesOf<uint32_t>(1000) + std::string(1000, '\1');
    // The bound counts 8 bytes per entry, 3 × 1000 × 8 = 24000: a bound of exactly 24000 reads,
    // 23999 and 16000 fail at the raw array, and 0 fails at the first array.
    const std::string three = fbxBinaryWithRecord("A", fbxCompressedZeroArray(1000) + fbxCompressedZeroArray(1000) + raw, 3);
    const struct {
        uint64_t bound;
        bool read;
    } cases[] = {{24000, true}, {23999, false}, {16000, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        FbxRecord root;
        std::string error;
        EXPECT_EQ(fbxReadBinary(three, root, error, c.bound), c.read) << error;
        if (!c.read) {
            // The message names the bound in bytes, so each case shows it was refused by this
            // limit and not by another check.
            EXPECT_NE(error.find("arrays decode to more than the " + std::to_string(c.bound) + " bytes one file may hold"),
                      std::string::npos) << error;
        }
    }

    // One array of 140 million entries in about 140 kB would take 1.1 GB: the file is refused,
    // named, without the array being made.
    const std::string bomb = fbxBinaryWithRecord("A", fbxCompressedZeroArray(140000000), 1);
    // Under 200000 bytes on disk, the refusal must come from decoded size: 140000000 × 8 =
    // 1120000000 bytes, above 1024 MiB = 1073741824.
    ASSERT_LT(bomb.size(), 200000u);
    FbxScene scene;
    std::string error;
    EXPECT_FALSE(importBytes(bomb, scene, error, "bomb.fbx"));
    // The message names the entry count that crossed the bound and ends with the path importBytes
    // read, fbxTempPath("bomb.fbx").
    EXPECT_EQ(error, "fbx: binary at byte 54: arrays decode to more than the 1024 MiB one file may hold (at an array of "
                     "140000000 entries) (" + fbxTempPath("bomb.fbx") + ")");
}

TEST(FbxHostile, HostileAsciiFiles)
{
    // Every ASCII case gets this header prepended, so each differs from a readable file only in
    // its body.
    const std::string header = "; FBX 7.3.0 project file\nFBXHeaderExtension: {\n FBXVersion: 7300\n}\n";
    // A negative vertex index closes a polygon and is stored bitwise-inverted: -41 is ~40, so the
    // first case names vertex 40 of three control points, while -3 elsewhere is vertex 2; the
    // normal case gives three numbers, one normal, for three polygon-vertex places.
    const struct {
        const char* what;
        std::string file;
        const char* error;
    } cases[] = {
        {"vertex index out of range",
         "Objects: {\n Geometry: 12, \"Geometry::g\", \"Mesh\" {\n Vertices: *9 { a: 0,0,0,1,0,0,0,1,0 }\n"
         " PolygonVertexIndex: *3 { a: 0,1,-41 }\n }\n}\n",
         "fbx: Geometry 12: vertex index 40 out of range"},
        {"UV index out of range",
         "Objects: {\n Geometry: 12, \"Geometry::g\", \"Mesh\" {\n Vertices: *9 { a: 0,0,0,1,0,0,0,1,0 }\n"
         " PolygonVertexIndex: *3 { a: 0,1,-3 }\n LayerElementUV: 0 { MappingInformationType: \"ByPolygonVertex\"\n"
         " ReferenceInformationType: \"IndexToDirect\"\n UV: *2 { a: 0,0 }\n UVIndex: *3 { a: 0,0,5 } }\n }\n}\n",
         "UV set 0 index 5 out of range"},
        {"short normal array",
         "Objects: {\n Geometry: 12, \"Geometry::g\", \"Mesh\" {\n Vertices: *9 { a: 0,0,0,1,0,0,0,1,0 }\n"
         " PolygonVertexIndex: *3 { a: 0,1,-3 }\n LayerElementNormal: 0 { MappingInformationType: \"ByPolygonVertex\"\n"
         " ReferenceInformationType: \"Direct\"\n Normals: *3 { a: 0,0,1 } }\n }\n}\n",
         "normal set 0 has 1 entries for 3 places"},
        {"key times without values",
         "Objects: {\n AnimationCurve: 5, \"AnimCurve::\", \"\" {\n KeyTime: *2 { a: 0,1 }\n KeyValueFloat: *1 { a: 0 }\n }\n}\n",
         "2 key times for 1 values"},
        {"unterminated string", "Objects: {\n Model: 1, \"Model::x\n", "unterminated string"},
        {"missing brace", "Objects: {\n Model: 1, \"Model::x\", \"Null\" {\n", "missing '}'"},
        {"no objects", "Creator: \"x\"\n", "no Objects section"},
        {"deep braces", "Objects: {\n" + [] {
             // 100000 unclosed "A: {" levels must be stopped by the nesting limit with an error.
             std::string s;
             for (int i = 0; i < 100000; ++i)
                 s += "A: {";
             return s;
         }(), "nested deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = parse(header + c.file);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(FbxHostile, ConnectionCyclesDoNotLoop)
{
    // Links read child, parent: 1→2 and 2→3 hold, 3→1 would close a loop, 1→1 and 4→4 link to
    // themselves, 3→0 hangs c under the root, and 99 names no object.
    std::string file =
        "FBXHeaderExtension: { FBXVersion: 7300 }\nObjects: {\n"
        " Model: 1, \"Model::a\", \"Null\" { }\n Model: 2, \"Model::b\", \"Null\" { }\n Model: 3, \"Model::c\", \"Null\" { }\n"
        " AnimationLayer: 4, \"AnimLayer::l\", \"\" { }\n}\n"
        "Connections: {\n C: \"OO\",1,2\n C: \"OO\",2,3\n C: \"OO\",3,1\n C: \"OO\",1,1\n C: \"OO\",3,0\n C: \"OO\",4,4\n"
        " C: \"OO\",99,1\n C: \"OO\",1,99\n}\n";
    FbxScene scene;
    std::string error;
    ASSERT_TRUE(importBytes(file, scene, error, "cycle.fbx")) << error;
    // The loop-closing link and the self-link are dropped; links to unknown ids are ignored.
    int a = 1, b = 2, c = 3;
    // The test relies on the models taking node indices 1 to 3 in file order after the root at 0.
    EXPECT_EQ(scene.nodes[a].parent, b);
    EXPECT_EQ(scene.nodes[b].parent, c);
    EXPECT_EQ(scene.nodes[c].parent, 0);
    EXPECT_EQ(scene.nodes[0].children, std::vector<int>{c});
    EXPECT_TRUE(scene.animLayers[0].curveNodes.empty());
}

TEST(FbxHostile, LongChainsAndBigTemplatesStayLinear)
{
    // A 20000-deep chain linked leaf-last, and a 5000-entry class template: walking up the chain
    // for every link, or copying the template into every model, would take minutes and gigabytes.
    constexpr int kNodes = 20000, kTemplate = 5000;
    std::string file = "FBXHeaderExtension: { FBXVersion: 7300 }\nDefinitions: {\n ObjectType: \"Model\" {\n"
                       "  PropertyTemplate: \"FbxNode\" {\n   Properties70: {\n";
    // 5000 template entries copied into each of 20000 models would make 100 million property
    // entries.
    for (int i = 0; i < kTemplate; ++i)
        file += "P: \"p" + std::to_string(i) + "\", \"double\", \"\", \"\",1\n";
    file += "P: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",2,2,2\n   }\n  }\n }\n}\nObjects: {\n";
    for (int i = 1; i <= kNodes; ++i)
        file += "Model: " + std::to_string(i) + ", \"Model::n\", \"Null\" { }\n";
    file += "}\nConnections: {\nC: \"OO\",1,0\n";
    for (int i = 2; i <= kNodes; ++i)
        file += "C: \"OO\"," + std::to_string(i) + "," + std::to_string(i - 1) + "\n";
    // The last link would hang node 1 under node 20000, closing a 20000-long loop; it must be
    // dropped, so node 1 keeps the root as parent.
    file += "C: \"OO\",1," + std::to_string(kNodes) + "\n}\n";
    FbxScene scene;
    std::string error;
    ASSERT_TRUE(importBytes(file, scene, error, "chain.fbx")) << error;
    ASSERT_EQ(scene.nodes.size(), static_cast<size_t>(kNodes + 1));
    EXPECT_EQ(scene.nodes[kNodes].parent, kNodes - 1);
    EXPECT_EQ(scene.nodes[1].parent, 0);
    // Scaling comes from the template while properties stays empty: template values reach node
    // fields without being copied into each node's list.
    EXPECT_EQ(scene.nodes[kNodes].scaling.y, 2.0);  // from the template
    EXPECT_TRUE(scene.nodes[kNodes].properties.empty());
}

TEST(FbxHostile, OutOfRangeNumbersReadAndWriteBack)
{
    // An "int" property beyond 32 bits and NaNs where integers belong (found by the fuzzer).
    std::string file =
        "FBXHeaderExtension: { FBXVersion: 7300 }\nObjects: {\n"
        " Model: 1, \"Model::m\", \"Light\" { Properties70: { P: \"Big\", \"int\", \"Integer\", \"\",92372316000 } }\n"
        " NodeAttribute: 2, \"NodeAttribute::l\", \"Light\" { Properties70: { P: \"LightType\", \"enum\", \"\", \"\",-1.#IND } }\n"
        " AnimationStack: 3, \"AnimStack::s\", \"\" { Properties70: { P: \"LocalStop\", \"KTime\", \"Time\", \"\",1.#INF } }\n"
        "}\nConnections: {\n C: \"OO\",1,0\n C: \"OO\",2,1\n}\n";
    FbxScene scene;
    std::string error;
    ASSERT_TRUE(importBytes(file, scene, error, "numbers.fbx")) << error;
    // A NaN enum reads as light type 0 and an infinite stop time as a positive stop, instead of
    // failing the import.
    EXPECT_EQ(scene.lights.at(0).lightType, 0);
    EXPECT_GT(scene.animStacks.at(0).stop, 0);
    FbxRecord back;
    ASSERT_TRUE(fbxReadBinary(fbxWriteBinary(fbxSceneToRecords(scene)), back, error)) << error;
    FbxScene again;
    ASSERT_TRUE(fbxSceneFromRecords(back, again, error)) << error;
    const FbxProperty* big = fbxFindProperty(again.nodes.at(1).properties, "Big");
    ASSERT_NE(big, nullptr);
    // 92372316000 does not fit 32 bits and comes back from the binary round trip as 2147483647,
    // the int32 maximum.
    EXPECT_EQ(big->numbers.at(0), 2147483647.0);
}
