#pragma once
// Part six's process-wide state beside the Demo: the two spark pools (static storage, filled by
// the set-up, freed at exit), the strands' fixed upper ends and the first-frame flag.

#include "demo/SparkPool.h"
#include "render/VectorMath.h"

// Pool one bursts from "koncowka", pool two from "koncowkaTwo".
extern SparkPool sparkPoolOne;
extern SparkPool sparkPoolTwo;

// The upper ends of strand one and strand two.
constexpr Vec3 strandOneAnchor{21.0f, 52.74f, -3.6f};
constexpr Vec3 strandTwoAnchor{-20.77f, 52.74f, -3.6f};

// True until the renderer's first frame, which drops the time accumulated by the earlier parts.
extern bool partSixFirstFrame;
