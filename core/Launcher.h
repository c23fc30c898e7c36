#pragma once
// The launcher: a small dialog that lists the primary display's modes and the "Fullscreen" and
// "V-Sync" options, built with GTK 3 from the UI file compiled into the program (resources/).
// "Launch" leaves the choice in launcherSettings; "Exit", Escape and closing the dialog leave them
// alone. Modes come from displayModeSource (DisplayModes.h).

#include <string>

struct LauncherSettings {
    int width;
    int height;
    int bitsPerPixel;  // parsed with the rest; nothing else uses it
    bool vsync;
    bool fullscreen;
};

// What the dialog left behind; all zero until "Launch".
extern LauncherSettings launcherSettings;

// runLauncher's result for "Launch" (or Enter) while the display offered no mode to launch with.
constexpr int kLauncherNothingToLaunch = -2;

// Why nothing could be launched, set (and written to the info log) when the dialog opens with no
// mode to offer, e.g. "launcher: nothing can be launched: the display offers no mode of ...".
extern std::string launcherProblem;

// Shows the dialog modally: 1 for "Launch", 0 for "Exit", Escape or close, -1 when no dialog can be
// shown (no display), kLauncherNothingToLaunch for "Launch" when the dialog had no mode to offer
// (it then says why in its list).
int runLauncher();

// Reads width, height and bits per pixel from a list line such as "1280x720, 32 bpp @ 60Hz": the
// first token ends at the first "x", the others are delimited by any of " ,H"; each is taken as a
// decimal number truncated toward zero.
void parseLauncherLine(const std::string& line, LauncherSettings& settings);
