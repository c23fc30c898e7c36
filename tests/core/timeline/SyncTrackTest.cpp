#include "core/timeline/SyncDevice.h"

#include "LittleMemory.h"
#include "TestFiles.h"
#include "TestTag.h"
#include "TestUser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

SyncTrack trackOf(std::vector<SyncKey> keys)
{
    SyncTrack track;
    track.keys = std::move(keys);
    track.keyCount = static_cast<int>(track.keys.size());
    return track;
}

std::string trackBytes(int32_t count, const std::vector<SyncKey>& keys)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &count, 4);
    for (const SyncKey& k : keys) {
        char raw[9];
        std::memcpy(raw, &k.row, 4);
        std::memcpy(raw + 4, &k.value, 4);
        raw[8] = static_cast<char>(k.type);
        bytes.append(raw, 9);
    }
    return bytes;
}

}  // namespace

TEST(SyncTrack, EvaluatesTheInterpolationTable)
{
    struct Case {
        int type;
        double row;
        float expected;
    };
    const Case cases[] = {
        {1, 10.0, 1.0f}, {1, 10.5, 1.5f}, {1, 12.0, 3.0f}, {1, 500.0, 3.0f}, {1, 9.9, 1.0f},
        {1, -3.5, 1.0f}, {0, 10.0, 1.0f}, {0, 11.999, 1.0f}, {0, 12.0, 3.0f}, {2, 11.0, 2.0f},
        {3, 11.0, 1.5f}, {-56, 11.0, 0.0f}, {-56, 10.0, 0.0f}, {-56, 12.0, 3.0f}, {-56, 9.0, 1.0f},
    };
    for (const Case& c : cases) {
        SyncTrack track = trackOf({{10, 1.0f, c.type}, {12, 3.0f, 0}});
        EXPECT_FLOAT_EQ(track.valueAt(c.row), c.expected) << "type " << c.type << " row " << c.row;
    }
    SyncTrack linear = trackOf({{10, 1.0f, 1}, {12, 3.0f, 0}});
    EXPECT_LT(linear.valueAt(11.999), 3.0f);
    EXPECT_GT(linear.valueAt(11.999), 2.99f);
}

TEST(SyncTrack, KeysFarApartInterpolateInDouble)
{
    // The distance between the keys does not fit an int: every kind still meets halfway at row 0.
    const std::pair<int, float> cases[] = {{1, 2.0f}, {2, 2.0f}, {3, 1.0f}};
    for (auto [type, expected] : cases) {
        SyncTrack track = trackOf({{-2000000000, 0.0f, type}, {2000000000, 4.0f, 0}});
        EXPECT_FLOAT_EQ(track.valueAt(0.0), expected) << "type " << type;
    }
}

TEST(SyncTrack, EmptyAndSingleKeyTracks)
{
    SyncTrack empty;
    EXPECT_EQ(empty.valueAt(0.0), 0.0f);
    EXPECT_EQ(empty.valueAt(-100.0), 0.0f);
    EXPECT_EQ(empty.floorKeyIndex(5), -1);
    SyncTrack one = trackOf({{100, 7.5f, 1}});
    for (double row : {-1e9, 0.0, 100.0, 100.5, 1e9})
        EXPECT_EQ(one.valueAt(row), 7.5f) << row;
    EXPECT_EQ(one.valueAt(std::nan("")), 7.5f);
}

TEST(SyncTrack, FloorKeyIndex)
{
    SyncTrack track = trackOf({{0, 0, 0}, {10, 1, 0}, {20, 2, 0}, {30, 3, 0}});
    const std::pair<int, int> cases[] = {{-1, -1}, {0, 0}, {5, 0}, {10, 1}, {19, 1}, {30, 3}, {1000, 3}};
    for (auto [row, index] : cases)
        EXPECT_EQ(track.floorKeyIndex(row), index) << row;
    // A negative row before a first key at 0 gives the first key's value.
    EXPECT_EQ(trackOf({{0, 4.0f, 1}, {8, 8.0f, 0}}).valueAt(-0.5), 4.0f);
}

// Several keys at one row: the last of them holds from that row on, whatever the binary search
// meets first, and the key before them interpolates towards the first of them.
TEST(SyncTrack, OfSeveralKeysAtOneRowTheLastHoldsFromThatRow)
{
    const SyncTrack cases[] = {
        trackOf({{0, 5.0f, 0}, {16, 5.0f, 0}, {32, 5.0f, 1}, {32, 6.0f, 0}, {256, 7.0f, 0}}),
        trackOf({{0, 0.0f, 1}, {10, 1.0f, 1}, {10, 2.0f, 2}, {10, 3.0f, 1}, {20, 5.0f, 0}}),
        trackOf({{7, 1.0f, 1}, {7, 2.0f, 3}, {7, 3.0f, 1}}),
    };
    const struct {
        int track;
        double row;
        float expected;
    } rows[] = {
        {0, 32.5, 6.0f}, {0, 32.0, 6.0f}, {0, 31.5, 5.0f}, {0, 255.9, 6.0f}, {0, 256.0, 7.0f},
        {1, 5.0, 0.5f},  {1, 9.5, 0.95f}, {1, 10.0, 3.0f}, {1, 15.0, 4.0f},  {1, 20.0, 5.0f},
        {2, 6.5, 1.0f},  {2, 7.0, 3.0f},  {2, 7.5, 3.0f},  {2, 1e6, 3.0f},
    };
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(cases[r.track].valueAt(r.row), r.expected) << "track " << r.track << " row " << r.row;

    // Whatever kind the keys before the repeated row are, every row reads a finite value.
    for (int type : {0, 1, 2, 3, -56}) {
        SyncTrack track = trackOf({{0, 5.0f, 0}, {16, 5.0f, type}, {32, 5.0f, type}, {32, 6.0f, 0}, {256, 7.0f, 0}});
        EXPECT_EQ(track.valueAt(32.5), 6.0f) << "type " << type;
        for (double row = -1.0; row < 260.0; row += 0.125)
            ASSERT_TRUE(std::isfinite(track.valueAt(row))) << "type " << type << " row " << row;
    }

    // A run of equal rows of any length, anywhere in the track, gives its last key.
    for (int before = 0; before < 4; ++before) {
        for (int run = 1; run < 8; ++run) {
            std::vector<SyncKey> keys;
            for (int k = 0; k < before; ++k)
                keys.push_back({k, 0.0f, 0});
            for (int k = 0; k < run; ++k)
                keys.push_back({10, static_cast<float>(k), 0});
            keys.push_back({20, 0.0f, 0});
            const SyncTrack track = trackOf(keys);
            EXPECT_EQ(track.floorKeyIndex(10), before + run - 1) << before << " before, " << run << " at row 10";
            EXPECT_EQ(track.floorKeyIndex(19), before + run - 1) << before << " before, " << run << " at row 10";
            EXPECT_EQ(track.floorKeyIndex(9), before - 1) << before << " before, " << run << " at row 10";
        }
    }
}

TEST(SyncTrackFile, ParsesKeysAndRefusesDamagedFiles)
{
    std::vector<SyncKey> keys;
    std::vector<SyncKey> stored = {{0, 1.0f, 0}, {32, 2.5f, 1}, {64, -1.0f, -56}};
    ASSERT_EQ(parseTrackFile(trackBytes(3, stored), keys), "");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].row, 32);
    EXPECT_EQ(keys[1].value, 2.5f);
    EXPECT_EQ(keys[2].type, -56);  // the type byte is signed

    const std::string trailing = trackBytes(1, stored);  // bytes after the last key are ignored
    ASSERT_EQ(parseTrackFile(trailing, keys), "");
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(parseTrackFile(trackBytes(0, {}), keys), "");
    EXPECT_TRUE(keys.empty());
    // Keys at the same row are kept as they are.
    ASSERT_EQ(parseTrackFile(trackBytes(3, {{0, 1.0f, 0}, {32, 2.0f, 0}, {32, 3.0f, 0}}), keys), "");
    EXPECT_EQ(keys.size(), 3u);

    const struct {
        std::string bytes;
        std::string problem;
    } damaged[] = {
        {"", "holds 0 bytes, too few for the key count"},
        {std::string("\x01\x00", 2), "holds 2 bytes, too few for the key count"},
        {trackBytes(-1, {}), "key count -1 is negative"},
        {trackBytes(0x7fffffff, stored), "key count 2147483647 needs 19327352827 bytes, the file holds 31"},
        {trackBytes(4, stored), "key count 4 needs 40 bytes, the file holds 31"},  // ends before its last key
        {"Garbage, not a track\n", "key count 1651663175 needs 14864968579 bytes, the file holds 21"},
        {trackBytes(3, {stored[2], stored[1], stored[0]}), "rows out of order: key 1 at row 32 after key 0 at row 64"},
        {trackBytes(4, {{0, 1.0f, 0}, {8, 1.0f, 0}, {8, 1.0f, 0}, {7, 1.0f, 0}}),
         "rows out of order: key 3 at row 7 after key 2 at row 8"},
    };
    for (const auto& c : damaged) {
        EXPECT_EQ(parseTrackFile(c.bytes, keys), c.problem);
        EXPECT_TRUE(keys.empty());
    }

    // The keys' bytes are bounded at 1 GiB (119304647 keys) whatever the file's size.
    size_t length = 0;
    EXPECT_EQ(trackFileLength(trackBytes(119304647, {}), 1ull << 40, length), "");
    EXPECT_EQ(length, 4u + 9u * 119304647u);
    EXPECT_EQ(trackFileLength(trackBytes(119304648, {}), 1ull << 40, length),
              "key count 119304648 takes 1073741832 bytes, more than the 1024 MiB a track's keys may take");
    EXPECT_EQ(length, 0u);
}

TEST(SyncDevice, ReadsEachTrackOnceByExactName)
{
    fs::path dir = fs::temp_directory_path() / ("tarvex-sync-" + std::to_string(getpid()));
    fs::create_directories(dir);
    testsupport::writeFile(dir / "sync_Part.track", trackBytes(2, {{0, 1.0f, 0}, {512, 2.0f, 0}}));
    testsupport::writeFile(dir / "sync_part.track", trackBytes(1, {{0, 9.0f, 0}}));

    SyncDevice device((dir / "sync").string());
    SyncTrack* part = device.getTrack("Part");
    EXPECT_EQ(part->keyCount, 2);
    EXPECT_EQ(part->valueAt(600.0), 2.0f);
    fs::remove(dir / "sync_Part.track");
    EXPECT_EQ(device.getTrack("Part"), part);  // not read again
    EXPECT_EQ(part->keyCount, 2);

    SyncTrack* lower = device.getTrack("part");
    EXPECT_NE(lower, part);
    EXPECT_EQ(lower->valueAt(0.0), 9.0f);

    // No file at all is an empty track, and so is a base path through a folder that does not exist.
    SyncTrack* missing = device.getTrack("Exposure");
    EXPECT_EQ(missing->keyCount, 0);
    EXPECT_EQ(missing->valueAt(100.0), 0.0f);
    SyncDevice elsewhere((dir / "no-such-folder" / "sync").string());
    EXPECT_EQ(elsewhere.getTrack("Part")->keyCount, 0);

    EXPECT_EQ(device.trackCount, 3);
    EXPECT_EQ(device.findTrack("part"), 1);
    EXPECT_EQ(device.findTrack("PART"), -1);
    fs::remove_all(dir);
}

// A track file that is there: one that cannot be opened, or is not a regular file, reads as an
// empty track as a missing one does, with a line saying why; one that opens but is damaged ends the
// process naming the file (read as empty, a damaged "Part" would leave the show drawing nothing,
// forever). Only the bytes the keys take are read, so a tail of any length is no matter; a key
// count beyond the bound is refused before anything is allocated, and memory that runs out below
// it ends the process naming the file, not with a signal.
TEST(SyncDevice, FilesThatCannotBeOpenedReadAsEmptyAndDamagedOnesAreFatal)
{
    const fs::path dir = fs::temp_directory_path() / ("tarvex-sync-" + testsupport::testTag());
    const std::string out = (dir / "stdout.txt").string();
    const std::string path = (dir / "sync_Part.track").string();
    const std::string empty = "), the track reads 0\nkeys 0\n";
    // Who reads the file in the child: this process as it is, or an unprivileged user (file modes
    // do not bind root). A row of OutOfMemory needs the address-space limit the child sets.
    enum class Reader { Self, Unprivileged, OutOfMemory };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        int exitCode;
        std::string output;
        Reader reader = Reader::Self;
    } cases[] = {
        {"cut short", [](const fs::path& f) { testsupport::writeFile(f, trackBytes(2, {{0, 1.0f, 0}}).substr(0, 9)); }, 1,
         "Critical Error\nCan't read track file: " + path + " (key count 2 needs 22 bytes, the file holds 9)\n"},
        {"cut in its key count", [](const fs::path& f) { testsupport::writeFile(f, std::string("\x01\x00", 2)); }, 1,
         "Critical Error\nCan't read track file: " + path + " (holds 2 bytes, too few for the key count)\n"},
        {"garbage", [](const fs::path& f) { testsupport::writeFile(f, "Garbage, not a track\n"); }, 1,
         "Critical Error\nCan't read track file: " + path +
             " (key count 1651663175 needs 14864968579 bytes, the file holds 21)\n"},
        {"negative count", [](const fs::path& f) { testsupport::writeFile(f, trackBytes(-5, {})); }, 1,
         "Critical Error\nCan't read track file: " + path + " (key count -5 is negative)\n"},
        {"a directory", [](const fs::path& f) { fs::create_directories(f); }, 0,
         "Can't open track file: " + path + " (is a directory" + empty},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, 0,
         "Can't open track file: " + path + " (is not a regular file" + empty},
        {"a loop of links", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, 0,
         "Can't open track file: " + path + " (Too many levels of symbolic links" + empty},
        {"no permission",
         [](const fs::path& f) {
             testsupport::writeFile(f, trackBytes(1, {{0, 1.0f, 0}}));
             fs::permissions(f, fs::perms::none);
         },
         0, "Can't open track file: " + path + " (Permission denied" + empty, Reader::Unprivileged},
        {"keys in reverse row order",
         [](const fs::path& f) { testsupport::writeFile(f, trackBytes(3, {{64, 3.0f, 0}, {32, 2.0f, 0}, {0, 1.0f, 0}})); }, 1,
         "Critical Error\nCan't read track file: " + path + " (rows out of order: key 1 at row 32 after key 0 at row 64)\n"},
        {"keys at equal rows", [](const fs::path& f) { testsupport::writeFile(f, trackBytes(2, {{0, 2.5f, 0}, {0, 4.0f, 0}})); },
         0, "keys 2 value 4\n"},
        {"2000000000 keys in an 18 GB file",
         [](const fs::path& f) {
             testsupport::writeFile(f, trackBytes(2000000000, {}));
             fs::resize_file(f, 4 + 9ull * 2000000000);  // sparse: costs no disk
         },
         1,
         "Critical Error\nCan't read track file: " + path +
             " (key count 2000000000 takes 18000000000 bytes, more than the 1024 MiB a track's keys may take)\n"},
        {"100000000 keys, more than the memory left",
         [](const fs::path& f) {
             testsupport::writeFile(f, trackBytes(100000000, {}));
             fs::resize_file(f, 4 + 9ull * 100000000);
         },
         1, "Critical Error\nCan't read track file: " + path + " (not enough memory to read its keys)\n",
         Reader::OutOfMemory},
        {"a tail of 16 GiB after the last key",
         [](const fs::path& f) {
             testsupport::writeFile(f, trackBytes(1, {{0, 1.5f, 0}}));
             fs::resize_file(f, 16ull << 30);  // sparse: costs no disk
         },
         0, "keys 1 value 1.5\n"},
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
        if (c.reader == Reader::OutOfMemory) {
            skipped += std::string(" ") + c.what + " (AddressSanitizer reserves more address space than the limit leaves);";
            continue;
        }
#endif
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Searchable by the unprivileged user whatever the umask, so that only the file's own mode refuses it.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        c.make(dir / "sync_Part.track");
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout))
                    std::_Exit(9);
                if (c.reader == Reader::Unprivileged && geteuid() == 0 &&
                    (!testsupport::becomeUser(testsupport::kNobody) || ::access(dir.c_str(), X_OK) != 0))
                    std::_Exit(8);  // cannot act as the user, or the user cannot reach the folder
                // Every child reads with little address space to spare, so that a count that got
                // past the bound fails at once rather than taking the machine's memory.
                if (!testsupport::leaveLittleMemory())
                    std::_Exit(7);
                SyncDevice device((dir / "sync").string());
                const SyncTrack* track = device.getTrack("Part");
                std::printf("keys %d", track->keyCount);
                if (track->keyCount > 0)
                    std::printf(" value %g", static_cast<double>(track->valueAt(0.0)));
                std::printf("\n");
                std::fflush(stdout);
                std::_Exit(0);
            },
            testing::ExitedWithCode(c.exitCode), "");
        EXPECT_EQ(testsupport::readFile(out), c.output);
    }
    fs::remove_all(dir);
    if (!skipped.empty())
        GTEST_SKIP() << "not run:" << skipped;
}
