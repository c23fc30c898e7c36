#pragma once
// Part four's particle words as numbers: where each of the eight groups stands in the scene, the
// regions of the words' own coordinates that a spawn pass hides, and which camera a "curCam"
// value picks. Pure functions; the part's set-up and renderer (demo/PartFour.cpp) use them.

#include "render/VectorMath.h"

// Particles per group; every group's buffer holds exactly this many.
constexpr int kGreetParticles = 163840;

// The placement of group g (1..8) with its "XPosGroup" value: scale 15.28, translation
// (x, y, 40), where odd groups move towards +x as the value grows and even ones towards -x.
Mat4 greetGroupPlacement(int group, float xPos);

// Hides the spawned points of `group` (1, 3 or 8; others are left alone) that fall in its region
// by moving them to y = -100.
void hideGreetRegion(int group, Vec4* positions, int count);

// The index into the two cameras for a "curCam" value: truncated toward zero, then held to 0..1.
int greetCameraIndex(float curCam);
