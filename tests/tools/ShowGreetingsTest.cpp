// Part four's generated greetings as the show plays them, from the written track files and the
// written scene: each word alone and unstepped in the picture for at least a bar, never more than
// two words drawn, every group off before part five; placed by the part's own group placement and
// seen through the camera "curCam" picks, a word is wholly in the picture from the row it appears
// until its particles are stepped, and it is switched off only once the curl noise has blown its
// particles out of the picture: stepped for as long as the noise needs to carry all but one in a
// hundred of a resting word's particles 5.5 units downwind (tests/particles/CurlNoiseTest.cpp),
// and so far downwind by the last drawn row that the word moved on by that much lies beyond the
// picture's right edge (or behind the eye).

#include "core/timeline/SyncDevice.h"
#include "demo/Greetings.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "scene/fbx/FbxImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double kPartFour = 2048.0;
constexpr double kPartFive = 2688.0;
constexpr double kRowsPerSecond = 64.0 / 3.0;
constexpr double kRowStep = 0.25;
// The picture between the mask's letterbox bars (56 of 720 lines each), with a margin.
constexpr float kInsideX = 0.95f;
constexpr float kInsideY = 0.8f;
// What the curl noise does to a word that starts resting: 110 steps of 1/60 s (in rows) carry
// its particles at least this far toward +x in its own coordinates.
constexpr double kCarriedRows = 110.0 / 60.0 * kRowsPerSecond;
constexpr float kCarried = 5.5f;
const char* const kOrdinals[8] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};

std::string runDir()
{
    const char* dir = std::getenv("TARVEX_RUN_DIR");
    return dir ? dir : "";
}

struct GreetingTracks {
    SyncDevice device{runDir() + "/sync/sync"};
    SyncTrack* draw[8];
    SyncTrack* step[8];
    SyncTrack* xPos[8];
    SyncTrack* camera = device.getTrack("curCam");

    GreetingTracks()
    {
        for (int g = 0; g < 8; ++g) {
            draw[g] = device.getTrack(std::string("r") + kOrdinals[g]);
            step[g] = device.getTrack(std::string("d") + kOrdinals[g]);
            xPos[g] = device.getTrack("XPosGroup" + std::to_string(g + 1));
        }
    }
    bool drawn(int g, double row) const { return draw[g]->valueAt(row) > 0.5f; }
    bool stepped(int g, double row) const { return step[g]->valueAt(row) > 0.5f; }
};

// The longest run of rows in which group g is the only one drawn and is not stepped.
double longestAloneSpan(const GreetingTracks& tracks, int g, double* start)
{
    double best = 0.0, from = -1.0;
    for (double row = kPartFour; row <= kPartFive; row += kRowStep) {
        bool alone = tracks.drawn(g, row) && !tracks.stepped(g, row);
        for (int other = 0; other < 8 && alone; ++other)
            alone = other == g || !tracks.drawn(other, row);
        if (alone && from < 0.0)
            from = row;
        if (!alone && from >= 0.0) {
            if (row - from > best) {
                best = row - from;
                *start = from;
            }
            from = -1.0;
        }
    }
    return best;
}

// A word's bounds in its own coordinates.
struct Bounds {
    Vec3 lo{1e9f, 1e9f, 1e9f};
    Vec3 hi{-1e9f, -1e9f, -1e9f};
};

// The extent of a word's bounds, grown by `grow` across the word, in normalised device coordinates
// of a 16:9 picture with a 60 degree vertical field of view (the part's cameras); false when any
// corner lies behind the eye.
bool project(const Bounds& b, float grow, const Mat4& placeAndView, float* minX, float* maxX, float* minY,
             float* maxY)
{
    const float cot = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    *minX = *minY = 1e9f;
    *maxX = *maxY = -1e9f;
    for (int c = 0; c < 8; ++c) {
        const Vec4 local{(c & 1 ? b.hi.x : b.lo.x) + (c & 1 ? grow : -grow),
                         (c & 2 ? b.hi.y : b.lo.y) + (c & 2 ? grow : -grow), c & 4 ? b.hi.z : b.lo.z, 1.0f};
        const Vec4 v = mulMat4Vec4(placeAndView, local);
        if (v.z >= -0.01f)
            return false;
        const float x = v.x / -v.z * cot * 9.0f / 16.0f, y = v.y / -v.z * cot;
        *minX = std::min(*minX, x);
        *maxX = std::max(*maxX, x);
        *minY = std::min(*minY, y);
        *maxY = std::max(*maxY, y);
    }
    return true;
}

}  // namespace

TEST(ShowGreetings, EachWordHoldsAloneForABarAndEveryGroupIsOffBeforePartFive)
{
    GreetingTracks tracks;
    double previousStart = -1.0;
    for (int g = 0; g < 8; ++g) {
        double start = -1.0;
        EXPECT_GE(longestAloneSpan(tracks, g, &start), 32.0) << "word " << g + 1;
        EXPECT_GT(start, previousStart) << "word " << g + 1 << " holds out of order";
        previousStart = start;
    }
    for (double row = kPartFour; row < kPartFive; row += kRowStep) {
        int drawn = 0;
        for (int g = 0; g < 8; ++g)
            drawn += tracks.drawn(g, row) ? 1 : 0;
        ASSERT_LE(drawn, 2) << "row " << row;
    }
    // Nothing drawn or stepped outside the part, or from its last rows on.
    for (double row : {0.0, kPartFour - 1.0, kPartFive - 4.0, kPartFive, 4600.0})
        for (int g = 0; g < 8; ++g)
            EXPECT_FALSE(tracks.drawn(g, row) || tracks.stepped(g, row)) << "word " << g + 1 << " at row " << row;
}

TEST(ShowGreetings, AWordIsWhollyInThePictureUntilSteppedAndBlownOutOfItWhenSwitchedOff)
{
    GreetingTracks tracks;
    static FbxIOSettings settings{"IOSRoot"};
    FbxImporter importer;
    FbxScene scene;
    ASSERT_TRUE(importer.initialize(runDir() + "/scenes/scene4.fbx", &settings) && importer.import(scene));
    Camera cameras[2];
    cameras[0].load(&scene, "Camera_(1)");
    cameras[1].load(&scene, "Camera_(2)");
    Bounds words[8];
    for (int g = 0; g < 8; ++g) {
        Mesh mesh;
        mesh.loadFromFbx(&scene, "greet" + std::to_string(g + 1), 0, "null", "null", {0});
        const MeshAttribute& p = mesh.attributes[0];
        for (int i = 0; i < p.count; ++i)
            for (int a = 0; a < 3; ++a) {
                float* lo = a == 0 ? &words[g].lo.x : a == 1 ? &words[g].lo.y : &words[g].lo.z;
                float* hi = a == 0 ? &words[g].hi.x : a == 1 ? &words[g].hi.y : &words[g].hi.z;
                *lo = std::min(*lo, p.data[size_t(i) * 3 + size_t(a)]);
                *hi = std::max(*hi, p.data[size_t(i) * 3 + size_t(a)]);
            }
        ASSERT_GT(words[g].hi.x - words[g].lo.x, 0.5f) << "word " << g + 1;
    }

    int checkedIn = 0, checkedOut = 0;
    double firstStepped[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (double row = kPartFour; row < kPartFive; row += kRowStep) {
        for (int g = 0; g < 8; ++g)
            if (firstStepped[g] < 0.0 && tracks.drawn(g, row) && tracks.stepped(g, row))
                firstStepped[g] = row;
        const float t = static_cast<float>(row / kRowsPerSecond - 96.0);
        const Mat4 view = cameras[greetCameraIndex(tracks.camera->valueAt(row))].update(t);
        for (int g = 0; g < 8; ++g) {
            const bool drawn = tracks.drawn(g, row);
            const bool offNext = drawn && !tracks.drawn(g, row + kRowStep);
            if (!(drawn && !tracks.stepped(g, row)) && !offNext)
                continue;
            const Mat4 m = mulMat4(view, greetGroupPlacement(g + 1, tracks.xPos[g]->valueAt(row)));
            float minX, maxX, minY, maxY;
            if (offNext) {
                // The last drawn row: stepped long enough, and the word carried downwind (grown
                // by half a unit of its own coordinates, about a letter, for the eddies) lies
                // beyond the right edge or behind the eye.
                EXPECT_GE(firstStepped[g], 0.0) << "word " << g + 1 << " switched off without being stepped";
                EXPECT_GE(row + kRowStep - firstStepped[g], kCarriedRows)
                    << "word " << g + 1 << " switched off at row " << row << " before the noise carried it away";
                Bounds carried = words[g];
                carried.lo.x += kCarried;
                carried.hi.x += kCarried;
                const bool inFront = project(carried, 0.5f, m, &minX, &maxX, &minY, &maxY);
                EXPECT_TRUE(!inFront || minX > 1.0f) << "word " << g + 1 << " switched off at row " << row
                                                     << " with its particles in the picture: carried, x " << minX
                                                     << ".." << maxX;
                ++checkedOut;
            } else {
                ASSERT_TRUE(project(words[g], 0.0f, m, &minX, &maxX, &minY, &maxY)) << "word " << g + 1;
                EXPECT_TRUE(minX > -kInsideX && maxX < kInsideX && minY > -kInsideY && maxY < kInsideY)
                    << "word " << g + 1 << " at the edge of the picture at row " << row << ": x " << minX << ".."
                    << maxX << ", y " << minY << ".." << maxY;
                ++checkedIn;
            }
        }
    }
    EXPECT_EQ(checkedOut, 8);
    EXPECT_GT(checkedIn, 8 * 4 * 32);
}
