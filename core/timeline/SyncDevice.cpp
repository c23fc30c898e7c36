#include "core/timeline/SyncDevice.h"

#include "core/DataFile.h"
#include "core/FloatToInt.h"
#include "core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kKeyBytes = 9;  // int32 row, float32 value, int8 type, packed
// The most key data one track file may hold: about 119 million keys, where the show's longest
// track has a few hundred. A larger count is a damaged file, refused before anything is allocated.
constexpr size_t kMaxKeyBytes = size_t{1} << 30;

int32_t readInt32(const char* bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(v);
}

float readFloat32(const char* p)
{
    uint32_t bits = static_cast<uint32_t>(readInt32(p));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads the keys of an open track file of fileSize bytes; why it cannot, or empty.
std::string readTrackKeys(DataFileReader& reader, size_t fileSize, std::vector<SyncKey>& keys)
{
    // Only the bytes the keys take are read, once the count has been checked against the file's
    // size and the bound; a tail after the last key is never looked at, however long.
    std::string bytes;
    size_t length = 0;
    std::string problem = readDataFileBytes(reader, kHeaderBytes, bytes);
    if (problem.empty())
        problem = trackFileLength(bytes, fileSize, length);
    if (problem.empty())
        problem = readDataFileBytes(reader, length - bytes.size(), bytes);
    if (problem.empty())
        problem = parseTrackFile(bytes, keys);
    return problem;
}

}  // namespace

float SyncKey::smoothValue(const SyncKey& next, double atRow) const
{
    // In double: rows far apart must not overflow an int on the way.
    double t = (atRow - row) / (static_cast<double>(next.row) - row);
    return static_cast<float>(value + t * t * (3.0 - 2.0 * t) * (next.value - value));
}

int SyncTrack::floorKeyIndex(int irow) const
{
    // The first key after irow, less one. Where several keys hold one row this is the last of
    // them (a search that stopped at the first key it met at irow could give any), so the key
    // after the one found always lies at a later row and interpolation never divides by zero.
    int lo = 0;
    int hi = keyCount;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (keys[mid].row <= irow)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

float SyncTrack::valueAt(double atRow) const
{
    if (keyCount == 0)
        return 0.0f;
    int i = floorKeyIndex(truncateToInt(std::floor(atRow)));
    if (i < 0)
        return keys[0].value;
    if (i > keyCount - 2)
        return keys[keyCount - 1].value;
    const SyncKey& k = keys[i];
    const SyncKey& n = keys[i + 1];  // at a later row than k: k is the last key of its row
    double t = (atRow - k.row) / (static_cast<double>(n.row) - k.row);
    switch (k.type) {
    case 0:
        return k.value;
    case 1:
        return static_cast<float>(k.value + t * (n.value - k.value));
    case 2:
        return k.smoothValue(n, atRow);
    case 3:
        return static_cast<float>(k.value + std::pow(t, 2.0) * (n.value - k.value));
    default:
        return 0.0f;
    }
}

SyncDevice::SyncDevice(std::string basePath) : base(std::move(basePath)) {}

SyncDevice::~SyncDevice()
{
    for (SyncTrack* track : tracks)
        delete track;
}

int SyncDevice::findTrack(const std::string& name) const
{
    for (int i = 0; i < trackCount; ++i)
        if (tracks[i]->name == name)
            return i;
    return -1;
}

SyncTrack* SyncDevice::getTrack(const std::string& name)
{
    int found = findTrack(name);
    if (found >= 0)
        return tracks[found];
    auto* track = new SyncTrack;
    track->name = name;
    ++trackCount;
    tracks.push_back(track);
    readTrack(*track);
    return track;
}

std::string trackFileLength(std::string_view head, size_t fileSize, size_t& length)
{
    length = 0;
    if (head.size() < kHeaderBytes || fileSize < kHeaderBytes)
        return "holds " + std::to_string(std::min(head.size(), fileSize)) + " bytes, too few for the key count";
    const int32_t count = readInt32(head.data());
    if (count < 0)
        return "key count " + std::to_string(count) + " is negative";
    const size_t needed = kHeaderBytes + kKeyBytes * static_cast<size_t>(count);
    if (needed > fileSize)
        return "key count " + std::to_string(count) + " needs " + std::to_string(needed) + " bytes, the file holds " +
               std::to_string(fileSize);
    if (needed - kHeaderBytes > kMaxKeyBytes)
        return "key count " + std::to_string(count) + " takes " + std::to_string(needed - kHeaderBytes) +
               " bytes, more than the " + byteCountText(kMaxKeyBytes) + " a track's keys may take";
    length = needed;
    return std::string();
}

std::string parseTrackFile(std::string_view bytes, std::vector<SyncKey>& keys)
{
    keys.clear();
    size_t length = 0;
    if (std::string problem = trackFileLength(bytes, bytes.size(), length); !problem.empty())
        return problem;
    keys.resize((length - kHeaderBytes) / kKeyBytes);
    for (size_t k = 0; k < keys.size(); ++k) {
        const char* p = bytes.data() + kHeaderBytes + kKeyBytes * k;
        keys[k].row = readInt32(p);
        keys[k].value = readFloat32(p + 4);
        keys[k].type = static_cast<int8_t>(p[8]);
    }
    // Keys are searched as sorted by row: a row below the one before it would be looked up wrongly
    // (a reversed "Part" ends the show after its first frame). Equal rows are accepted: the last
    // key of a row holds from that row on, and the ones before it are never reached.
    for (size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].row < keys[k - 1].row) {
            std::string problem = "rows out of order: key " + std::to_string(k) + " at row " + std::to_string(keys[k].row) +
                                  " after key " + std::to_string(k - 1) + " at row " + std::to_string(keys[k - 1].row);
            keys.clear();
            return problem;
        }
    }
    return std::string();
}

int SyncDevice::readTrack(SyncTrack& track) const
{
    const std::string path = base + "_" + track.name + ".track";
    DataFileReader reader;
    const DataFile file = openDataFile(path, reader);
    if (file.missing)
        return -1;
    // A file that cannot be opened (no permission, a folder or a FIFO in its place) reads as empty
    // like a missing one; the line says why the track reads 0, where a "Part" at 0 never ends the show.
    if (!file.problem.empty()) {
        infoLog << "Can't open track file: " << path << " (" << file.problem << "), the track reads 0" << std::endl;
        return -1;
    }
    // Memory can run out below the bound on the keys (little left, or an address-space limit):
    // that ends the start naming the file, once what was read is freed.
    std::string problem;
    try {
        problem = readTrackKeys(reader, file.size, track.keys);
    } catch (const std::bad_alloc&) {
        track.keys = std::vector<SyncKey>();
        problem = "not enough memory to read its keys";
    }
    // A file that opens but is damaged would leave the track at 0 without a word.
    if (!problem.empty())
        errorLog << "Can't read track file: " << path << " (" << problem << ")" << std::endl;
    track.keyCount = static_cast<int>(track.keys.size());
    return 0;
}
