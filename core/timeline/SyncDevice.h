#pragma once
// The timeline: named tracks of keys {row, value, interpolation}, read once from
// base + "_" + name + ".track" and evaluated at fractional rows without allocating.
// The device owns its tracks and frees them when it is destroyed, which the program's device never
// is; pointers to tracks never change.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SyncKey {
    int32_t row = 0;
    float value = 0.0f;
    int type = 0;  // 0 step, 1 linear, 2 smooth, 3 ramp; anything else reads 0 between keys

    float smoothValue(const SyncKey& next, double row) const;  // smooth step towards next at row
};

struct SyncTrack {
    std::string name;
    std::vector<SyncKey> keys;  // in file order, which is ascending by row (equal rows allowed)
    int keyCount = 0;

    int floorKeyIndex(int row) const;  // the last key at or before row (of equal rows, the last); -1 when none
    float valueAt(double row) const;   // value at a fractional row; 0 without keys
};

struct SyncDevice {
    std::string base;                 // "sync/sync"
    std::vector<SyncTrack*> tracks;   // creation order; owned, freed by the destructor
    int trackCount = 0;

    explicit SyncDevice(std::string basePath);
    ~SyncDevice();  // frees the tracks (the program's device is never destroyed)
    SyncDevice(const SyncDevice&) = delete;
    SyncDevice& operator=(const SyncDevice&) = delete;
    SyncTrack* getTrack(const std::string& name);  // made and read on first request
    int findTrack(const std::string& name) const;  // index of the exact name, or -1
    // 0 when read; -1 when there is no file or it cannot be opened or is not a regular file (the
    // track stays empty; the last two are logged). A file that opens but is damaged, or whose keys
    // memory cannot hold, is fatal, naming the file and what is wrong with it.
    int readTrack(SyncTrack& track) const;
};

// How many bytes of a track file its keys take, from its first bytes and the file's size, into
// length. Returns why the file cannot hold them (too short for the count, a negative count, a count
// beyond the file's size, keys of more than 1 GiB); empty when it can.
std::string trackFileLength(std::string_view head, size_t fileSize, size_t& length);

// The track file's bytes, parsed into keys in file order; bytes after the last key are not looked
// at. Returns why they cannot be (as trackFileLength, or a key at a lower row than the one before
// it), leaving no keys; empty when parsed.
std::string parseTrackFile(std::string_view bytes, std::vector<SyncKey>& keys);
