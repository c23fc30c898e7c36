/*
 * Tests the track table from showTracks against a hand-built list of requested names, checks key
 * order and value ranges, samples tracks at chosen rows through SyncTrack::valueAt, and compares
 * the table with the track files under the run folder. The run folder comes from the
 * TARVEX_RUN_DIR environment variable, so the last two tests need the track files to exist there
 * already. trackOf wraps a plain key list in a SyncTrack, so a track from the table can be sampled
 * with no device or file.
 */
#include "tools/content/ShowTimeline.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

// Every track the show requests, by the names the parts ask for.
std::set<std::string> requestedTracks()
{
    // Fifteen fixed names here, then 18 overlay names, 12 fades, 35 missile names and 24 group
    // names from the loops below: 104 in all, the count the first test expects. The set would hide
    // a name produced twice.
    std::set<std::string> names = {"Part", "Exposure", "curCam", "foregroundoNo", "foregroundA",
                                   "MuzzleFlashOne", "MuzzleFlashTwo", "SpawnPOne", "SpawnPTwo",
                                   "POneRX", "POneRY", "POneRZ", "PTwoRX", "PTwoRY", "PTwoRZ"};
    // Both overlay layers get the same nine suffixes. For example, "background" with "ccR" gives
    // "backgroundccR".
    for (std::string o : {"background", "picture"})
        for (std::string s : {"oNo", "A", "ccR", "ccG", "ccB", "mX", "mY", "dX", "dY"})
            names.insert(o + s);
    for (std::string p : {"code", "gfx", "msx", "misc"})
        for (std::string f : {"FadeOne", "FadeTwo", "FadeThree"})
            names.insert(p + f);
    // Missile numbers run from 1 to 5 and are joined to the suffix by an underscore, giving names
    // such as "Missile3_eRX".
    for (int m = 1; m <= 5; ++m)
        for (std::string s : {"eA", "eJ", "eS", "eRX", "eRY", "eRZ", "eSR"})
            names.insert("Missile" + std::to_string(m) + "_" + s);
    // Each group g from 1 to 8 yields an r-name and a d-name by ordinal word and an XPosGroup name
    // by digit. For example, g = 4 gives "rFour", "dFour" and "XPosGroup4".
    const char* ordinals[8] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
    for (int g = 1; g <= 8; ++g) {
        names.insert(std::string("r") + ordinals[g - 1]);
        names.insert(std::string("d") + ordinals[g - 1]);
        names.insert("XPosGroup" + std::to_string(g));
    }
    return names;
}

// Sets keyCount alongside the copied keys. These are the same two fields the later tests compare
// on tracks read back from files.
SyncTrack trackOf(const std::vector<SyncKey>& keys)
{
    SyncTrack track;
    track.keys = keys;
    track.keyCount = static_cast<int>(keys.size());
    return track;
}

}  // namespace

// Every track needs at least one key, rows that strictly rise (two keys on one row fail), types 0
// to 3 and finite values. The names must equal requestedTracks exactly, so an extra track fails as
// surely as a missing one.
TEST(ShowTimeline, HoldsExactlyTheRequestedTracksWithAscendingKeys)
{
    TrackTable tracks = showTracks();
    std::set<std::string> names;
    for (const auto& [name, keys] : tracks) {
        names.insert(name);
        // ASSERT stops the test at the first empty track, so no test below samples a track with no
        // keys.
        ASSERT_FALSE(keys.empty()) << name;
        for (size_t i = 1; i < keys.size(); ++i)
            EXPECT_LT(keys[i - 1].row, keys[i].row) << name << " key " << i;
        for (const SyncKey& k : keys)
            EXPECT_TRUE(k.type >= 0 && k.type <= 3 && std::isfinite(k.value)) << name;
    }
    EXPECT_EQ(names, requestedTracks());
    EXPECT_EQ(names.size(), 104u);
}

TEST(ShowTimeline, PartStepsThroughTheShowAndCamerasStayInRange)
{
    TrackTable tracks = showTracks();
    SyncTrack part = trackOf(tracks["Part"]);
    struct Case { double row; float part; };
    // Part is sampled just before and at each boundary: row 511.99 must still read 1 and row 512
    // must read 2. A segment that ramped instead of holding would fail here. Row 9000, past the
    // last key, must keep 7.
    for (Case c : {Case{0, 1}, Case{511.99, 1}, Case{512, 2}, Case{1535.5, 2}, Case{1536, 3},
                   Case{2048, 4}, Case{2688, 5}, Case{3071.9, 5}, Case{3072, 6}, Case{4479.9, 6},
                   Case{4480, 7}, Case{9000, 7}})
        EXPECT_EQ(part.valueAt(c.row), c.part) << c.row;

    SyncTrack cam = trackOf(tracks["curCam"]);
    SyncTrack exposure = trackOf(tracks["Exposure"]);
    // Entry p - 1 is how many cameras part p has, and curCam must lie in [0, count). For example,
    // part 2 allows cameras 0 to 8. This indexing also relies on Part reading 1 to 7 at every
    // sampled row.
    int camerasOfPart[7] = {1, 9, 1, 2, 1, 6, 6};
    std::set<int> usedInPartSix;
    // Half-row steps up to 4600 cross every part boundary, including the last one at 4480.
    for (double row = 0; row < 4600; row += 0.5) {
        int p = static_cast<int>(part.valueAt(row));
        int c = static_cast<int>(cam.valueAt(row));
        EXPECT_TRUE(c >= 0 && c < camerasOfPart[p - 1]) << "row " << row << " camera " << c;
        if (p == 6)
            usedInPartSix.insert(c);
        float e = exposure.valueAt(row);
        EXPECT_TRUE(e >= -7.0f && e <= 2.0f) << row;  // stops
    }
    // Part six must actually cut to all six of its cameras, not just stay inside the range.
    EXPECT_EQ(usedInPartSix.size(), 6u);
    // Each part starts from black (2^-7 of its light) and is fully up a bar later.
    for (int start : {0, 512, 1536, 2048, 2688, 3072}) {
        // An exact -7 on a part's first row means a key sits on that row. Sixty-four rows later
        // the exposure must be above -0.5 stops.
        EXPECT_EQ(exposure.valueAt(start), -7.0f) << start;
        EXPECT_GT(exposure.valueAt(start + 64), -0.5f) << start;
    }
}

// Samples overlay tracks at rows where they must be neutral at 1.0. It then checks that each
// listed part track varies somewhere inside its own span.
TEST(ShowTimeline, OverlaysAreNeutralAndPartTracksMove)
{
    TrackTable tracks = showTracks();
    for (std::string s : {"dX", "dY", "ccG"})
        EXPECT_EQ(trackOf(tracks["background" + s]).valueAt(1800), 1.0f) << s;
    EXPECT_EQ(trackOf(tracks["pictureccG"]).valueAt(2800), 1.0f);
    // The picture's drift stays inside the margin its zoom leaves: |moveX| <= (1 - 1/div) / 2.
    for (int row = 2688; row < 3072; ++row) {
        // With zoom 2, the margin is (1 - 1/2) / 2 = 0.25, so |picturemX| may be at most 0.25 on
        // that row. A zoom below 1 would make the margin negative, which the EXPECT_GE rules out
        // first.
        float zoom = trackOf(tracks["picturedX"]).valueAt(row);
        EXPECT_GE(zoom, 1.0f);
        EXPECT_LE(std::fabs(trackOf(tracks["picturemX"]).valueAt(row)), (1.0f - 1.0f / zoom) / 2.0f) << row;
    }
    EXPECT_EQ(trackOf(tracks["backgroundccR"]).valueAt(1800), 1.0f);
    EXPECT_EQ(trackOf(tracks["pictureA"]).valueAt(2900), 1.0f);
    EXPECT_EQ(trackOf(tracks["foregroundA"]).valueAt(100), 1.0f);

    // Each part's own tracks change inside that part: the effect is visible there.
    struct Span { const char* name; int from; int to; };
    for (Span s : {Span{"codeFadeOne", 0, 512}, Span{"miscFadeThree", 0, 512},
                   Span{"MuzzleFlashOne", 1536, 2048}, Span{"rEight", 2048, 2688},
                   Span{"dOne", 2048, 2688}, Span{"XPosGroup4", 2048, 2688},
                   Span{"SpawnPTwo", 3072, 4480}, Span{"foregroundoNo", 3072, 4480},
                   Span{"picturemX", 2688, 3072}}) {
        SyncTrack t = trackOf(tracks[s.name]);
        // lo and hi start beyond any expected value, so the first sample sets both. lo < hi then
        // fails only for a track that holds one value across the whole span.
        float lo = 1e9f, hi = -1e9f;
        for (int row = s.from; row < s.to; ++row) {
            lo = std::min(lo, t.valueAt(row));
            hi = std::max(hi, t.valueAt(row));
        }
        EXPECT_LT(lo, hi) << s.name;
    }
}

// Loads each table track through a SyncDevice rooted at RUN_DIR/sync/sync. Row, value and type are
// compared with ==, so the files must round-trip with no rounding.
TEST(ShowTimeline, GeneratedTrackFilesMatchTheTable)
{
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    SyncDevice device(std::string(runDir) + "/sync/sync");
    for (const auto& [name, keys] : showTracks()) {
        SyncTrack* track = device.getTrack(name);
        // ASSERT ends the test on a count mismatch before the loop indexes keys that may not be
        // there.
        ASSERT_EQ(track->keyCount, static_cast<int>(keys.size())) << name;
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_TRUE(track->keys[i].row == keys[i].row && track->keys[i].value == keys[i].value &&
                        track->keys[i].type == keys[i].type)
                << name << " key " << i;
    }
}

// Every track file the build leaves in the run folder, whatever its name, is read as the show reads
// it (the program refuses rows that go down) and gives a finite value at every row: at and around
// each key and on the way to the next. A value of infinity or NaN in "Part" ends the show early.
TEST(ShowTimeline, EveryShippedTrackReadsFiniteAtEveryRow)
{
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    const std::string prefix = "sync_";
    std::set<std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(runDir) / "sync")) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".track" || file.rfind(prefix, 0) != 0)
            continue;
        // Drops the "sync_" prefix and the six characters of ".track". For example,
        // "sync_Part.track" gives "Part".
        const std::string name = file.substr(prefix.size(), file.size() - prefix.size() - 6);
        shipped.insert(name);
        SyncTrack track;
        // parseTrackFile returns an empty string on success. Any message it returns fails the test
        // and names the file.
        ASSERT_EQ(parseTrackFile(testsupport::readFile(entry.path()), track.keys), "") << file;
        track.keyCount = static_cast<int>(track.keys.size());
        std::vector<double> rows;
        for (size_t i = 0; i < track.keys.size(); ++i) {
            const double row = track.keys[i].row;
            // The last key has no next key, so sampling continues to 64 rows after it.
            const double next = i + 1 < track.keys.size() ? track.keys[i + 1].row : row + 64.0;
            // Samples half a row before each key, on the key, a quarter row after it, midway to
            // the next key and just short of it. For example, keys at 0 and 512 give rows -0.5, 0,
            // 0.25, 256 and 511.999.
            for (double at : {row - 0.5, row, row + 0.25, (row + next) / 2.0, next - 0.001})
                rows.push_back(at);
        }
        for (double row : rows)
            ASSERT_TRUE(std::isfinite(track.valueAt(row))) << file << " at row " << row;
    }
    // This is the reverse check: every table track needs a shipped file. Extra shipped files pass
    // as long as they read finite.
    for (const auto& [name, keys] : showTracks())
        EXPECT_EQ(shipped.count(name), 1u) << "not shipped: sync_" << name << ".track";
}
