/*
 * Tests the launcher's text lines for display modes: how a line is parsed back into width, height
 * and bits per pixel, which enumerated modes are listed and in what order, and the reason given
 * when none can be launched.
 */
#include "core/DisplayModes.h"
#include "core/Launcher.h"

#include <gtest/gtest.h>

TEST(LauncherLines, ParsesWidthHeightAndBitsOfAListLine)
{
    struct Case {
        const char* line;
        int width, height, bits;
    };
    const Case cases[] = {
        {"1280x720, 32 bpp @ 60Hz", 1280, 720, 32},
        {"1920x1080, 32 bpp @ 144Hz", 1920, 1080, 32},
        {"800x600, 32 bpp @ 0Hz", 800, 600, 32},
        {"3840x2160, 64 bpp @ 30Hz", 3840, 2160, 64},
        // The first token ends at the first "x" (leading ones are skipped); the rest split on " ,H".
        {"x640x480,,24 bpp", 640, 480, 24},
        {"1024x768", 1024, 768, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 and true shows each parsed field being overwritten, even to 0 where the
        // line lacks it, while the two options stay untouched.
        LauncherSettings settings{-1, -1, -1, true, true};
        parseLauncherLine(c.line, settings);
        EXPECT_EQ(settings.width, c.width) << c.line;
        EXPECT_EQ(settings.height, c.height) << c.line;
        EXPECT_EQ(settings.bitsPerPixel, c.bits) << c.line;
        EXPECT_TRUE(settings.vsync && settings.fullscreen) << "the parse leaves the options alone";
    }
}

TEST(LauncherLines, ListsModesOfAtLeast32BitsInReverseEnumerationOrder)
{
    // Modes under 32 bits per pixel are dropped, duplicates are kept and a refresh rate of 0 is
    // printed as it is; the remaining modes come out last first.
    std::vector<DisplayMode> enumerated = {
        {640, 480, 16, 60}, {640, 480, 32, 60}, {800, 600, 32, 60}, {800, 600, 32, 60},
        {1024, 768, 24, 75}, {1280, 720, 32, 0}, {1920, 1080, 32, 144}, {1920, 1080, 64, 60},
    };
    std::vector<std::string> expected = {
        "1920x1080, 64 bpp @ 60Hz", "1920x1080, 32 bpp @ 144Hz", "1280x720, 32 bpp @ 0Hz",
        "800x600, 32 bpp @ 60Hz",   "800x600, 32 bpp @ 60Hz",    "640x480, 32 bpp @ 60Hz",
    };
    EXPECT_EQ(launcherLines(enumerated), expected);
    // Modes of only 16 and 24 bits per pixel give no line, just as an empty enumeration does.
    EXPECT_TRUE(launcherLines({{1280, 720, 16, 60}, {1280, 720, 24, 60}}).empty());
    EXPECT_TRUE(launcherLines({}).empty());
}

TEST(LauncherLines, EnumerationIsAscendingSoTheLargestModeComesFirst)
{
    // sortModes orders these ascending by size and then by refresh rate, so reversing them puts
    // 1920x1080 at 60Hz first and 800x600 at 60Hz last.
    std::vector<DisplayMode> modes = {
        {1920, 1080, 32, 60}, {800, 600, 32, 75}, {1920, 1080, 32, 50}, {800, 600, 32, 60}, {1280, 1024, 32, 60},
    };
    sortModes(modes);
    std::vector<std::string> lines = launcherLines(modes);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "1920x1080, 32 bpp @ 60Hz");
    EXPECT_EQ(lines[1], "1920x1080, 32 bpp @ 50Hz");
    EXPECT_EQ(lines.back(), "800x600, 32 bpp @ 60Hz");
}

TEST(LauncherLines, SaysWhyNoModeCanBeLaunched)
{
    struct Case {
        std::vector<DisplayMode> modes;
        const char* why;  // empty when a mode can be launched
    };
    // Each bit depth in the reason is named once and in ascending order, as the 24 that appears
    // twice in the third case shows.
    const Case cases[] = {
        {{}, "the display reports no modes"},
        {{{1280, 720, 16, 0}},
         "the display offers no mode of 32 bits per pixel or more (its modes have 16 bits per pixel)"},
        {{{640, 480, 24, 60}, {800, 600, 16, 60}, {1024, 768, 24, 60}, {1024, 768, 8, 60}},
         "the display offers no mode of 32 bits per pixel or more (its modes have 8, 16 and 24 bits per pixel)"},
        {{{640, 480, 16, 60}, {800, 600, 32, 60}}, ""},
        {{{1920, 1080, 64, 60}}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whyNoModeCanBeLaunched(c.modes), c.why);
        EXPECT_EQ(launcherLines(c.modes).empty(), *c.why != '\0') << "a reason exactly when no line is listed";
    }
}
