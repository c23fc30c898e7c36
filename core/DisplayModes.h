#pragma once
// The display modes of the primary display, for the launcher, from XRandR.
// A test replaces the enumeration through displayModeSource.

#include <string>
#include <vector>

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // hertz; 0 when the mode carries no timings
};

using DisplayModeSource = std::vector<DisplayMode> (*)();

// The primary output's modes (the first connected output when none is primary), ascending by
// width, height, bits per pixel and refresh rate, duplicates kept; none without a display.
std::vector<DisplayMode> primaryDisplayModes();

// Where the launcher takes its modes from; primaryDisplayModes unless a test put a fake here.
extern DisplayModeSource displayModeSource;

// Sorts modes the way the display reports them: ascending width, height, bits, refresh rate.
void sortModes(std::vector<DisplayMode>& modes);

// Why none of modes can be launched ("the display offers no mode of 32 bits per pixel or more (its
// modes have 16 bits per pixel)"); empty when launcherLines gives at least one line.
std::string whyNoModeCanBeLaunched(const std::vector<DisplayMode>& modes);

// The launcher's lines: modes of at least 32 bits per pixel as "%ix%i, %i bpp @ %iHz", each put in
// front of the lines before it (so the last mode enumerated stands first).
std::vector<std::string> launcherLines(const std::vector<DisplayMode>& modes);
