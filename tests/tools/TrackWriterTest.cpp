/*
 * Checks the exact bytes encodeTrackFile produces and that a file written by writeTrackFile reads
 * back through SyncDevice key for key. The expected layout is a four-byte little-endian key count,
 * then nine packed bytes per key: a four-byte row, a four-byte float value and a single type byte.
 * A failing write must return false rather than succeed.
 */
#include "tools/content/TrackWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TEST(TrackWriter, EncodesThePackedLittleEndianLayout)
{
    std::vector<unsigned char> bytes = encodeTrackFile({{10, 1.0f, 1}, {-3, -2.5f, 3}});
    std::vector<unsigned char> expected = {
        2,    0,    0,    0,                         // key count
        10,   0,    0,    0,    0, 0, 0x80, 0x3f, 1, // row 10, 1.0f, linear
        0xfd, 0xff, 0xff, 0xff, 0, 0, 0x20, 0xc0, 3, // row -3, -2.5f, ramp
    };
    EXPECT_EQ(bytes, expected);
    // An empty key list still writes the four-byte zero count.
    EXPECT_EQ(encodeTrackFile({}), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST(TrackWriter, WrittenFilesReadBackThroughTheTimeline)
{
    std::vector<SyncKey> keys = {{0, 1.0f, 0}, {512, 2.0f, 2}, {4480, 7.0f, -56}};
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvex_track_writer";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(writeTrackFile((dir / "sync_T.track").string(), keys));

    // The device is given dir/sync and finds sync_T.track when asked for track "T".
    SyncDevice device((dir / "sync").string());
    SyncTrack* track = device.getTrack("T");
    ASSERT_EQ(track->keyCount, 3);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(track->keys[i].row, keys[i].row);
        EXPECT_EQ(track->keys[i].value, keys[i].value);
        EXPECT_EQ(track->keys[i].type, keys[i].type);  // a type byte keeps its sign
    }
    // The target's parent is a regular file, so the write must fail and return false.
    EXPECT_FALSE(writeTrackFile((dir / "sync_T.track" / "no").string(), keys));
    std::filesystem::remove_all(dir);
}
