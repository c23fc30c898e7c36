#include "tools/content/ShowTimeline.h"

#include "tools/content/FileOutput.h"
#include "tools/content/ShowPlan.h"
#include "tools/content/TrackWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace show;

namespace {

constexpr int kStep = 0;
constexpr int kLinear = 1;
constexpr int kSmooth = 2;
constexpr int kRamp = 3;

// Appends keys in row order; a key at the row of the last one replaces it, so phrases can be
// written back to back without special cases at their joins.
struct Keys {
    std::vector<SyncKey>& keys;

    Keys& at(int row, float value, int type)
    {
        if (!keys.empty() && keys.back().row == row) {
            keys.back() = SyncKey{row, value, type};
        } else {
            if (!keys.empty() && keys.back().row > row) {
                std::fprintf(stderr, "content: track keys out of order at row %d\n", row);
                std::abort();
            }
            keys.push_back(SyncKey{row, value, type});
        }
        return *this;
    }
};

// Exposure in stops (the tone mapping scales by 2^Exposure): every part fades in from black
// over its first bar and out over its last, to a level that suits its lighting.
constexpr float kBlack = -7.0f;
// With the filmic curve and display gamma of the tone mapping, -0.46 stops hands a 0.5 grey back
// as 0.5: the picture of part five sits near that (a touch of contrast), the lit 3D parts above.
constexpr float kPartExposure[6] = {0.5f, 0.5f, 0.6f, 0.5f, -0.3f, 0.5f};

void exposure(TrackTable& t)
{
    Keys k{t["Exposure"]};
    for (int p = 0; p < 6; ++p) {
        int start = kPartRows[p];
        int end = kPartRows[p + 1];
        // The finale fades out over two bars, the picture breathes in over two.
        int fadeIn = p == 4 ? 2 * kRowsPerBar : kRowsPerBar;
        int fadeOut = p == 5 ? 2 * kRowsPerBar : kRowsPerBar;
        float level = kPartExposure[p];
        k.at(start, kBlack, kSmooth).at(start + fadeIn, level, kStep).at(end - fadeOut, level, kSmooth);
    }
    k.at(kPartRows[6], kBlack, kStep);
}

void partSelector(TrackTable& t)
{
    Keys k{t["Part"]};
    for (int p = 0; p < 7; ++p)
        k.at(kPartRows[p], static_cast<float>(p + 1), kStep);
}

template <size_t N>
void cuts(Keys& k, const Shot (&shots)[N])
{
    for (const Shot& s : shots)
        k.at(barRow(s.bar), static_cast<float>(s.camera), kStep);
}

void cameraCuts(TrackTable& t)
{
    Keys k{t["curCam"]};
    k.at(0, 0.0f, kStep);
    cuts(k, kCityShots);
    k.at(kPartRows[2], 0.0f, kStep);
    cuts(k, kGreetShots);
    k.at(kPartRows[4], 0.0f, kStep);
    cuts(k, kFinaleShots);
}

// The mask over every part; in part six it flickers to its grainy frame on the off-beats.
void foreground(TrackTable& t)
{
    Keys{t["foregroundA"]}.at(0, 1.0f, kStep);
    Keys frame{t["foregroundoNo"]};
    frame.at(0, 0.0f, kStep);
    for (int row = kPartRows[5]; row < kPartRows[6]; row += kRowsPerBeat)
        frame.at(row, 0.0f, kStep).at(row + kRowsPerBeat / 2, 1.0f, kStep);
    frame.at(kPartRows[6], 0.0f, kStep);
}

// Neutral colour correction, offset and divisor for an overlay; missing files would read 0.
void neutralOverlay(TrackTable& t, const std::string& name)
{
    Keys{t[name + "oNo"]}.at(0, 0.0f, kStep);
    for (const char* c : {"ccR", "ccG", "ccB", "dX", "dY"})
        Keys{t[name + c]}.at(0, 1.0f, kStep);
    for (const char* c : {"mX", "mY"})
        Keys{t[name + c]}.at(0, 0.0f, kStep);
}

void background(TrackTable& t)
{
    neutralOverlay(t, "background");
    Keys{t["backgroundA"]}.at(0, 1.0f, kStep);
}

// Part five: the picture breathes in, drifts and cools slightly, and breathes out.
void picture(TrackTable& t)
{
    neutralOverlay(t, "picture");
    int start = kPartRows[4];
    int end = kPartRows[5];
    t["pictureA"].clear();
    Keys{t["pictureA"]}.at(start, 0.0f, kSmooth).at(start + 2 * kRowsPerBar, 1.0f, kStep)
        .at(end - kRowsPerBar, 1.0f, kSmooth).at(end, 0.0f, kStep);
    // A slow push in with a drift to the right; the zoom keeps the drift on the picture
    // (a shift past the zoomed margin would leave an empty strip).
    t["picturemX"].clear();
    Keys{t["picturemX"]}.at(start, -0.025f, kLinear).at(end, 0.025f, kStep);
    for (const char* d : {"picturedX", "picturedY"}) {
        t[d].clear();
        Keys{t[d]}.at(start, 1.06f, kLinear).at(end, 1.12f, kStep);
    }
    t["pictureccR"].clear();
    Keys{t["pictureccR"]}.at(start, 1.06f, kSmooth).at(end, 0.94f, kStep);
    t["pictureccB"].clear();
    Keys{t["pictureccB"]}.at(start, 0.92f, kSmooth).at(end, 1.08f, kStep);
}

// Part one: plate k arrives at bar 1 + 4 (k - 1): edges draw in over a bar, the colour follows
// half a bar later, a glow flares on the second bar line; the plates stay until the fade out.
void credits(TrackTable& t)
{
    const char* plates[4] = {"code", "gfx", "msx", "misc"};
    for (int k = 0; k < 4; ++k) {
        int s = barRow(1 + 4 * k);
        std::string p = plates[k];
        Keys{t[p + "FadeTwo"]}.at(s, 0.0f, kSmooth).at(s + kRowsPerBar, 1.0f, kStep);
        Keys{t[p + "FadeOne"]}.at(s + 16, 0.0f, kSmooth).at(s + 16 + kRowsPerBar, 1.0f, kStep);
        Keys{t[p + "FadeThree"]}.at(s + kRowsPerBar - 2, 0.0f, kLinear).at(s + kRowsPerBar, 1.0f, kSmooth)
            .at(s + 2 * kRowsPerBar, 0.15f, kStep);
    }
}

// Part two's five rocket trails: each its own speed and spread, pulsing with the bars.
void missiles(TrackTable& t)
{
    for (int m = 1; m <= 5; ++m) {
        std::string p = "Missile" + std::to_string(m) + "_";
        Keys{t[p + "eA"]}.at(0, 18.0f + 2.0f * static_cast<float>(m), kStep);
        Keys{t[p + "eJ"]}.at(0, 4.0f, kStep);
        Keys spread{t[p + "eS"]};
        Keys shimmer{t[p + "eSR"]};
        for (int bar = 17; bar < 49; ++bar) {
            spread.at(barRow(bar), 0.25f, kSmooth).at(barRow(bar) + 16, 0.12f, kSmooth);
            shimmer.at(barRow(bar), bar % 2 ? 1.0f : 0.6f, kStep);
        }
        spread.at(kPartRows[2], 0.12f, kStep);
        for (const char* c : {"eRX", "eRY", "eRZ"})
            Keys{t[p + c]}.at(0, 0.0f, kStep);
    }
}

// Part three: both flashes pulse on beats 2 and 4 of every bar from bar 53: up in a row,
// down over six.
void muzzleFlashes(TrackTable& t)
{
    for (const char* name : {"MuzzleFlashOne", "MuzzleFlashTwo"}) {
        Keys k{t[name]};
        k.at(0, 0.0f, kStep);
        for (int bar = 53; bar < 65; ++bar)
            for (int beat : {1, 3}) {
                int row = barRow(bar) + beat * kRowsPerBeat;
                k.at(row - 1, 0.0f, kLinear).at(row, 1.0f, kLinear).at(row + 6, 0.0f, kStep);
            }
    }
}

// Part four: the eight words one after another, each alone in the picture while it is read.
// Word g appears a little left of the middle while word g - 1 is blowing away, glides to the
// middle and holds there alone, unstepped, for more than a bar; then its particles are stepped:
// they set off within a fraction of a second, the curl noise frays the word and its wind blows
// the particles out past the right edge of the picture, and once they are gone the group is
// switched off. The word itself drifts a little to the right meanwhile and, once the noise has
// carried its particles off, is swept on after them: a machine too slow to take every step slows
// the particles down (the steps are budgeted), and there the sweep still takes the word out of
// the picture rather than leaving it to vanish where it stands.
namespace greet {
constexpr int kFirstIn = kPartRows[3] + 8;  // the first word appears as the part fades in
constexpr int kHold = 36;                   // rows alone and unstepped (a bar is 32)
constexpr int kExit = 42;                   // rows from the first step to switching off
constexpr int kLead = 20;                   // rows a word is shown before the previous one is off
constexpr int kSweep = 22;                  // the last rows before switching off, of the sweep
// The last word is off 8 rows before part five.
constexpr int kLastOff = kPartRows[4] - 8;
constexpr int kFirstOff = kLastOff - 7 * (kHold + kExit);
// Horizontal offsets in the scene (x of the group placement): where a word appears, where its
// hold drifts to, where the sweep begins and where it ends, out of the picture.
constexpr float kEnterX = -24.0f;
constexpr float kHoldDriftX = 4.0f;
constexpr float kSweepX = 16.0f;
constexpr float kGoneX = 130.0f;
}  // namespace greet

void greetings(TrackTable& t)
{
    using namespace greet;
    const char* ordinals[8] = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"};
    for (int g = 1; g <= 8; ++g) {
        int off = kFirstOff + (g - 1) * (kHold + kExit);
        int away = off - kExit;
        int alone = g == 1 ? kFirstIn : off - kExit - kHold;
        int in = g == 1 ? kFirstIn : alone - kLead;
        std::string o = ordinals[g - 1];
        Keys{t["r" + o]}.at(0, 0.0f, kStep).at(in, 1.0f, kStep).at(off, 0.0f, kStep);
        Keys{t["d" + o]}.at(0, 0.0f, kStep).at(away, 1.0f, kStep).at(off, 0.0f, kStep);
        // 240 puts a word in the middle; an odd group's x grows with its track, an even one's
        // falls, so both are driven to the right.
        float sign = g % 2 ? 1.0f : -1.0f;
        auto xPos = [sign](float x) { return 240.0f + sign * x; };
        Keys{t["XPosGroup" + std::to_string(g)]}
            .at(0, xPos(kEnterX), kStep)
            .at(in, xPos(kEnterX), kSmooth)
            .at(in + kLead, xPos(0.0f), kLinear)
            .at(away, xPos(kHoldDriftX), kLinear)
            .at(off - kSweep, xPos(kSweepX), kRamp)
            .at(off, xPos(kGoneX), kStep);
    }
}

// Part six: fountains on the first beat of each phrase from bar 113, then on every accent of
// the last eight bars, and held open through the final chord.
void sparks(TrackTable& t)
{
    Keys one{t["SpawnPOne"]};
    Keys two{t["SpawnPTwo"]};
    one.at(0, 0.0f, kStep);
    two.at(0, 0.0f, kStep);
    for (int bar = 113; bar < 133; bar += 4) {
        one.at(barRow(bar), 1.0f, kStep).at(barRow(bar) + 12, 0.0f, kStep);
        two.at(barRow(bar) + 2 * kRowsPerBeat, 1.0f, kStep).at(barRow(bar) + 28, 0.0f, kStep);
    }
    for (int bar = 133; bar < 139; ++bar) {
        one.at(barRow(bar), 1.0f, kStep).at(barRow(bar) + 6, 0.0f, kStep);
        one.at(barRow(bar) + 20, 1.0f, kStep).at(barRow(bar) + 24, 0.0f, kStep);
        two.at(barRow(bar) + 2 * kRowsPerBeat, 1.0f, kStep).at(barRow(bar) + 22, 0.0f, kStep);
        two.at(barRow(bar) + 28, 1.0f, kStep).at(barRow(bar) + 32, 0.0f, kStep);
    }
    one.at(barRow(139), 1.0f, kStep).at(kPartRows[6] - 16, 0.0f, kStep);
    two.at(barRow(139), 1.0f, kStep).at(kPartRows[6] - 16, 0.0f, kStep);

    // Up is +y: a tilt of -90 degrees about x turns the +z cone upwards; the fountains lean
    // outwards and sway a little with each bar.
    Keys{t["POneRX"]}.at(0, -90.0f, kStep);
    Keys{t["PTwoRX"]}.at(0, -90.0f, kStep);
    Keys{t["POneRY"]}.at(0, 0.0f, kStep);
    Keys{t["PTwoRY"]}.at(0, 0.0f, kStep);
    Keys swayOne{t["POneRZ"]};
    Keys swayTwo{t["PTwoRZ"]};
    for (int bar = 97; bar <= 141; ++bar) {
        float s = bar % 2 ? 8.0f : -8.0f;
        swayOne.at(barRow(bar), -18.0f + s, kSmooth);
        swayTwo.at(barRow(bar), 18.0f + s, kSmooth);
    }
}

}  // namespace

TrackTable showTracks()
{
    TrackTable t;
    partSelector(t);
    exposure(t);
    cameraCuts(t);
    foreground(t);
    background(t);
    picture(t);
    credits(t);
    missiles(t);
    muzzleFlashes(t);
    greetings(t);
    sparks(t);
    return t;
}

bool writeTracks(const std::string& runDir, const TrackTable& tracks)
{
    if (!makeFolders(runDir + "/sync"))
        return reportFailure("cannot create " + runDir + "/sync");
    for (const auto& [name, keys] : tracks)
        if (!writeTrackFile(runDir + "/sync/sync_" + name + ".track", keys))
            return false;
    return true;
}
