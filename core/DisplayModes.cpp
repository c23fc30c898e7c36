/*
 * Lists the modes of one XRandR output for the launcher and turns them into its lines, or into the
 * reason none can be used. primaryDisplayModes opens its own display connection and picks the
 * primary output, or else the first connected one. Each of that output's modes gets the storage
 * bits of the screen's default depth and a refresh rate from its timings; the connection is then
 * closed and the list sorted. whyNoModeCanBeLaunched and launcherLines filter on the same 32-bit
 * threshold, so an empty reason goes with at least one line.
 */
#include "core/DisplayModes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

DisplayModeSource displayModeSource = primaryDisplayModes;

namespace {

// The launcher lists only modes of this depth or more.
constexpr int kLaunchableBitsPerPixel = 32;

// The bits per pixel of the pixmap format listed for this depth, or the depth itself when no
// format matches; when several match, the last one listed wins.
int pixmapBitsPerPixel(Display* display, int depth)
{
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    int bits = depth;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth)
            bits = formats[i].bits_per_pixel;
    if (formats)
        XFree(formats);
    return bits;
}

// Pixel clock over the total pixels of one frame, rounded: 148500000 / (2200 × 1125) gives 60. A
// zero clock or zero totals give 0 instead of a division by zero.
int refreshOf(const XRRModeInfo& mode)
{
    double dots = static_cast<double>(mode.hTotal) * static_cast<double>(mode.vTotal);
    if (mode.dotClock == 0 || dots == 0.0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(mode.dotClock) / dots));
}

// Each mode id of the output is looked up among the screen's modes; an id with no match adds
// nothing. Every mode gets the same bits.
std::vector<DisplayMode> outputModes(Display* display, XRRScreenResources* resources, RROutput output, int bits)
{
    std::vector<DisplayMode> modes;
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    if (!info)
        return modes;
    for (int m = 0; m < info->nmode; ++m)
        for (int r = 0; r < resources->nmode; ++r)
            if (resources->modes[r].id == info->modes[m]) {
                const XRRModeInfo& mode = resources->modes[r];
                modes.push_back({static_cast<int>(mode.width), static_cast<int>(mode.height), bits, refreshOf(mode)});
            }
    XRRFreeOutputInfo(info);
    return modes;
}

// An output whose information cannot be read counts as not connected.
bool connected(Display* display, XRRScreenResources* resources, RROutput output)
{
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    if (!info)
        return false;
    bool result = info->connection == RR_Connected;
    XRRFreeOutputInfo(info);
    return result;
}

}  // namespace

void sortModes(std::vector<DisplayMode>& modes)
{
    // A stable sort, so modes that compare equal keep their enumeration order and duplicates stay
    // side by side.
    std::stable_sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return std::tie(a.width, a.height, a.bitsPerPixel, a.refreshRate) <
               std::tie(b.width, b.height, b.bitsPerPixel, b.refreshRate);
    });
}

std::vector<DisplayMode> primaryDisplayModes()
{
    std::vector<DisplayMode> modes;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return modes;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        Window root = DefaultRootWindow(display);
        int bits = pixmapBitsPerPixel(display, DefaultDepth(display, DefaultScreen(display)));
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            RROutput primary = XRRGetOutputPrimary(display, root);
            // An unset or disconnected primary is replaced by the first connected output in the
            // screen's order; with none, the list stays empty.
            if (primary == None || !connected(display, resources, primary)) {
                primary = None;
                for (int i = 0; i < resources->noutput && primary == None; ++i)
                    if (connected(display, resources, resources->outputs[i]))
                        primary = resources->outputs[i];
            }
            if (primary != None)
                modes = outputModes(display, resources, primary, bits);
            XRRFreeScreenResources(resources);
        }
    }
    XCloseDisplay(display);
    // Sorting runs after the connection is closed, and also on the empty list returned when the
    // display cannot be opened.
    sortModes(modes);
    return modes;
}

std::string whyNoModeCanBeLaunched(const std::vector<DisplayMode>& modes)
{
    if (modes.empty())
        return "the display reports no modes";
    std::vector<int> depths;
    for (const DisplayMode& mode : modes) {
        // The first mode of 32 bits or more ends the search with an empty reason; otherwise every
        // depth gathered lies below the threshold.
        if (mode.bitsPerPixel >= kLaunchableBitsPerPixel)
            return std::string();
        depths.push_back(mode.bitsPerPixel);
    }
    std::sort(depths.begin(), depths.end());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());
    std::string listed;
    for (size_t i = 0; i < depths.size(); ++i)
        listed += (i == 0 ? "" : i + 1 == depths.size() ? " and " : ", ") + std::to_string(depths[i]);
    return "the display offers no mode of " + std::to_string(kLaunchableBitsPerPixel) +
           " bits per pixel or more (its modes have " + listed + " bits per pixel)";
}

std::vector<std::string> launcherLines(const std::vector<DisplayMode>& modes)
{
    std::vector<std::string> lines;
    for (const DisplayMode& mode : modes) {
        if (mode.bitsPerPixel < kLaunchableBitsPerPixel)
            continue;
        // Four ints of at most 11 characters each plus the fixed text fit in 64 bytes.
        char line[64];
        std::snprintf(line, sizeof line, "%ix%i, %i bpp @ %iHz", mode.width, mode.height, mode.bitsPerPixel,
                      mode.refreshRate);
        lines.push_back(line);
    }
    // Reversed, so the last mode given stands first; after sortModes, that is the largest.
    std::reverse(lines.begin(), lines.end());
    return lines;
}
