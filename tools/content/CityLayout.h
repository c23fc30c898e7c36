#pragma once
// The city of part two, shared by its scene (where the buildings stand) and its ground lightmap
// (where the street lamps light the asphalt). World units, y up; streets run along x and z.

namespace city {

constexpr float kPitch = 32.0f;        // street centre to street centre
constexpr float kStreetWidth = 8.0f;   // asphalt between the blocks
constexpr int kBlocks = 8;             // blocks along each axis
constexpr float kHalfExtent = kPitch * kBlocks / 2.0f;  // the city spans [-128, 128] in x and z
constexpr float kLampSpacing = 16.0f;  // lamps along every street
constexpr float kLampRadius = 5.5f;    // radius of a lamp's pool of light on the ground

// Centre of block (i, j), i and j in 0..kBlocks-1.
constexpr float blockCentre(int i) { return -kHalfExtent + kPitch * (float(i) + 0.5f); }

}  // namespace city
