#pragma once
// The camera plan shared by the timeline ("curCam") and the scenes' camera curves: which camera
// is on screen from which bar. Each scene animates a camera for the bars it is on screen.

#include "tools/content/ShowTiming.h"

namespace show {

// A shot: from bar `bar` on, camera index `camera` ("curCam" value) is used.
struct Shot {
    int bar;
    int camera;
};

// Part two, bars 17-48: nine cameras; the rockets climb from 40 s (bar 27.7) and trail from 41 s.
constexpr Shot kCityShots[] = {{17, 0}, {21, 1}, {25, 2}, {27, 3}, {29, 4},
                               {33, 5}, {37, 6}, {41, 7}, {45, 8}};
// Part four, bars 65-84: a wide view of the words, then a lower, closer one.
constexpr Shot kGreetShots[] = {{65, 0}, {75, 1}};
// Part six, bars 97-140: four-bar cuts, the last shot a long pull-back.
constexpr Shot kFinaleShots[] = {{97, 0},  {101, 1}, {105, 2}, {109, 3}, {113, 4},
                                 {117, 0}, {121, 1}, {125, 2}, {129, 3}, {133, 5}};

}  // namespace show
