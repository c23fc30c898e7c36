// Part four's numbers: where each word stands, which regions a spawn hides, which camera a
// "curCam" value picks.

#include "demo/Greetings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One expected placement: the group and its track value in, the translation's expected x and y
// out.
struct Placement {
    int group;
    float xPos;
    float x;
    float y;
};

}  // namespace

// Worked from the table: group 1 at 300 stands at 300 − 240 = 60 and group 2 at −60; group 4 at 0
// lands at +240.
TEST(Greetings, GroupsStandWhereTheirTracksSlideThem)
{
    // 240 centres any word; odd words move to +x as the value grows, even ones to -x.
    const Placement cases[] = {
        {1, 240.0f, 0.0f, 17.8719f},   {2, 240.0f, 0.0f, -17.8719f},  {1, 300.0f, 60.0f, 17.8719f},
        {2, 300.0f, -60.0f, -17.8719f}, {3, 560.0f, 320.0f, 29.8719f}, {4, 0.0f, 240.0f, -17.8719f},
        {5, 240.0f, 0.0f, 17.8719f},   {8, 250.0f, -10.0f, -17.8719f},
    };
    for (const Placement& c : cases) {
        const Mat4 m = greetGroupPlacement(c.group, c.xPos);
        SCOPED_TRACE(c.group);
        EXPECT_EQ(m.at(0, 3), c.x);
        EXPECT_EQ(m.at(1, 3), c.y);
        EXPECT_EQ(m.at(2, 3), 40.0f);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
                // Only the upper-left 3 by 3 block and the bottom row are compared here, since
                // column 3's top entries are the translation checked above.
                if (k < 3 || r == 3) {
                    // Expected is a uniform scale of 15.28 with no rotation: 15.28 on the first
                    // three diagonal entries, 1 in the corner, zero elsewhere.
                    EXPECT_EQ(m.at(r, k), r == k ? (r == 3 ? 1.0f : 15.28f) : 0.0f) << r << "," << k;
                }
            }
    }
}

TEST(Greetings, SpawnFiltersHideTheirRegionsOnly)
{
    struct Case {
        int group;
        Vec4 point;
        bool hidden;
    };
    // Strict comparisons: points on a region's border stay.
    const Case cases[] = {
        {1, {0.0f, 0.0f, 0.5f, 0.0f}, true},     {1, {0.2f, 0.0f, 0.0f, 0.0f}, false},
        {1, {0.0f, 0.3f, 0.0f, 0.0f}, false},    {1, {-0.19f, -0.09f, 0.0f, 0.0f}, true},
        {3, {2.01f, -5.0f, 0.0f, 0.0f}, true},   {3, {-3.0f, 0.21f, 0.0f, 0.0f}, true},
        {3, {2.0f, 0.2f, 0.0f, 0.0f}, false},    {8, {0.5f, 0.0f, 0.0f, 0.0f}, true},
        {8, {0.94f, 0.0f, 0.0f, 0.0f}, false},   {8, {0.7f, -0.16f, 0.0f, 0.0f}, false},
        {2, {0.0f, 0.0f, 0.0f, 0.0f}, false},    {4, {5.0f, 5.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        Vec4 p = c.point;
        // With a count of one, a hidden point only has its y moved to −100, so x and z must come
        // back unchanged.
        hideGreetRegion(c.group, &p, 1);
        EXPECT_EQ(p.y, c.hidden ? -100.0f : c.point.y) << "group " << c.group << " at " << c.point.x << ", " << c.point.y;
        EXPECT_EQ(p.x, c.point.x);
        EXPECT_EQ(p.z, c.point.z);
    }
}

TEST(Greetings, CurCamPicksOneOfTheTwoCameras)
{
    const struct {
        float value;
        int camera;
    } cases[] = {{-1.0f, 0}, {-0.9f, 0}, {0.0f, 0}, {0.99f, 0}, {1.0f, 1}, {1.9f, 1}, {5.0f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {3e9f, 0}, {-3e9f, 0}};
    // The cases expect camera 1 only from 1 up to 5, and camera 0 below 1, for NaN and for ±3e9.
    for (const auto& c : cases)
        EXPECT_EQ(greetCameraIndex(c.value), c.camera) << c.value;
}
