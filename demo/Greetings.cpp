/*
 * Turns a greeting group's number and timeline value into its scene placement, hides the spawned
 * points that fall in groups 1, 3 or 8's regions, and passes a camera choice among two cameras to
 * cameraIndexFor.
 */
#include "demo/Greetings.h"

#include "scene/Camera.h"

namespace {

// A point that no camera of the part sees: far below the stage once placed.
constexpr float kHiddenY = -100.0f;

bool insideGroupOne(const Vec4& p)
{
    return p.x > -0.2f && p.x < 0.2f && p.y > -0.1f && p.y < 0.3f;
}

bool insideGroupThree(const Vec4& p)
{
    return p.x > 2.0f || p.y > 0.2f;
}

bool insideGroupEight(const Vec4& p)
{
    return p.x > 0.48f && p.x < 0.94f && p.y > -0.16f && p.y < 0.16f;
}

}  // namespace

Mat4 greetGroupPlacement(int group, float xPos)
{
    const bool odd = group % 2 == 1;
    // Odd and even groups slide in opposite directions, e.g. xPos 100 gives x = -140 for group 1
    // and x = 140 for group 2; group 3's higher y then overrides the odd default.
    const float x = odd ? xPos - 240.0f : 240.0f - xPos;
    float y = odd ? 17.8719f : -17.8719f;
    if (group == 3)
        y = 29.8719f;
    Mat4 m{};
    m.at(0, 0) = 15.28f;
    m.at(1, 1) = 15.28f;
    m.at(2, 2) = 15.28f;
    m.at(3, 3) = 1.0f;
    m.at(0, 3) = x;
    m.at(1, 3) = y;
    m.at(2, 3) = 40.0f;
    return m;
}

void hideGreetRegion(int group, Vec4* positions, int count)
{
    // Groups without a region keep inside null and return untouched.
    bool (*inside)(const Vec4&) = nullptr;
    if (group == 1)
        inside = insideGroupOne;
    else if (group == 3)
        inside = insideGroupThree;
    else if (group == 8)
        inside = insideGroupEight;
    if (!inside)
        return;
    for (int i = 0; i < count; ++i)
        if (inside(positions[i]))
            positions[i].y = kHiddenY;
}

int greetCameraIndex(float curCam)
{
    return cameraIndexFor(curCam, 2);
}
