#include "tools/content/ShowMusic.h"

#include "tools/content/ShowTiming.h"
#include "tools/content/Synth.h"

#include <array>
#include <cmath>

using namespace show;

namespace {

// A chord: pad voicing (MIDI notes) and the bass root.
struct Chord {
    std::array<int, 4> voicing;
    int root;
};

const Chord kAm{{57, 60, 64, 69}, 45};
const Chord kF{{53, 57, 60, 65}, 41};
const Chord kC{{55, 60, 64, 67}, 48};
const Chord kG{{55, 59, 62, 67}, 43};
const Chord kDm{{53, 57, 62, 65}, 38};
const Chord kE{{56, 59, 64, 68}, 40};
const Chord kEm{{55, 59, 64, 67}, 40};

// The harmony, one chord a bar; the sections follow the parts.
Chord chordOfBar(int bar)
{
    static const Chord opening[4] = {kAm, kF, kC, kG};
    static const Chord pistol[4] = {kAm, kF, kDm, kE};
    static const Chord greetings[4] = {kF, kG, kEm, kAm};
    static const Chord picture[4] = {kF, kG, kAm, kAm};
    int i = (bar - 1) % 4;
    if (bar < 49)
        return opening[i];
    if (bar < 65)
        return pistol[i];
    if (bar < 85)
        return greetings[i];
    if (bar < 97)
        return picture[i];
    if (bar == 137)
        return kF;
    if (bar == 138)
        return kG;
    if (bar >= 139)
        return kAm;
    return opening[i];
}

double at(int bar, double beat)
{
    return barSeconds(bar) + beat * kSecondsPerBeat;
}

double beats(double n)
{
    return n * kSecondsPerBeat;
}

// A melody note: beat offset within a four-bar phrase, length in beats, MIDI note.
struct MelodyNote {
    double beat;
    double length;
    int midi;
};

// Over F G Em Am: a call, and an answer that climbs.
const MelodyNote kGreetCall[] = {
    {0, 1.5, 69},  {1.5, 0.5, 72}, {2, 1, 69},     {3, 1, 67},  {4, 1.5, 71},  {5.5, 0.5, 74},
    {6, 1, 71},    {7, 1, 67},     {8, 2, 76},     {10, 1, 74}, {11, 1, 71},   {12, 1.5, 72},
    {13.5, 0.5, 71}, {14, 2, 69}};
const MelodyNote kGreetAnswer[] = {
    {0, 0.5, 72},  {0.5, 1, 77},  {1.5, 0.5, 76}, {2, 1, 72},  {3, 1, 69},   {4, 0.5, 74},
    {4.5, 1, 79},  {5.5, 0.5, 77}, {6, 1, 74},    {7, 1, 71},  {8, 1, 76},   {9, 1, 79},
    {10, 1, 83},   {11, 1, 79},   {12, 3, 81},    {15, 1, 76}};
// Over Am F C G for the finale.
const MelodyNote kFinaleTheme[] = {
    {0, 1, 76},    {1, 1, 81},    {2, 0.5, 79},   {2.5, 0.5, 76}, {3, 1, 72},  {4, 1.5, 77},
    {5.5, 0.5, 76}, {6, 1, 72},   {7, 1, 69},     {8, 1, 79},     {9, 1, 76},  {10, 1, 72},
    {11, 1, 76},   {12, 1.5, 74}, {13.5, 0.5, 71}, {14, 1, 67},   {15, 1, 71}};

template <size_t N>
void phrase(StereoBuffer& out, int bar, const MelodyNote (&notes)[N], float gain, int transpose)
{
    for (const MelodyNote& n : notes)
        lead(out, {at(bar, n.beat), beats(n.length) * 0.92, gain, 0.1f}, n.midi + transpose);
}

// Buses of the mix: pads and bass breathe with the kick, the plucks and lead feed the delay.
struct Buses {
    StereoBuffer pads;
    StereoBuffer bassLine;
    StereoBuffer melodic;
    StereoBuffer drums;
    std::vector<double> kicks;
    Noise noise;

    explicit Buses(size_t frames) : pads(frames), bassLine(frames), melodic(frames), drums(frames) {}

    void kickAt(double t, float gain)
    {
        kick(drums, {t, 0.4, gain, 0.0f});
        kicks.push_back(t);
    }
};

void padsAndArps(Buses& b)
{
    for (int bar = 1; bar < 139; ++bar) {
        Chord c = chordOfBar(bar);
        std::vector<int> chord(c.voicing.begin(), c.voicing.end());
        // Brightness: soft in the opening, dark for the pistol, open for the picture.
        float brightness = bar < 17 ? 0.9f : bar < 49 ? 1.0f : bar < 65 ? 0.7f : bar < 85 ? 1.1f
                         : bar < 97 ? 0.6f + 0.08f * float(bar - 85) : 1.2f;
        // The opening and the picture carry the piece alone, so they sit forward.
        float gain = bar >= 85 && bar < 97 ? 0.7f : bar < 17 ? 0.6f : 0.38f;
        pad(b.pads, {at(bar, 0), kSecondsPerBar, gain, 0.0f}, chord, brightness);

        bool arp = (bar >= 5 && bar < 85) || bar >= 97;
        if (!arp)
            continue;
        static const int pattern[8] = {0, 2, 1, 3, 2, 4, 3, 5};
        int tones[6] = {c.voicing[0] + 12, c.voicing[1] + 12, c.voicing[2] + 12, c.voicing[3] + 12,
                        c.voicing[1] + 24, c.voicing[2] + 24};
        // Eighths in the opening; sixteenths once the finale runs.
        int steps = bar >= 97 ? 16 : 8;
        for (int s = 0; s < steps; ++s) {
            double beat = 4.0 * s / steps;
            float accent = s % (steps / 4) == 0 ? 1.0f : 0.75f;
            float pan = s % 2 ? 0.45f : -0.45f;
            float level = bar < 17 ? 0.45f : 0.32f;
            pluck(b.melodic, {at(bar, beat), beats(0.9), level * accent, pan}, tones[pattern[s % 8]], b.noise);
        }
    }
    // The last chord: held, strummed, and left to ring out past the end of the show.
    std::vector<int> last = {45, 57, 60, 64, 69, 71, 76};
    pad(b.pads, {at(139, 0), 4.4, 0.7f, 0.0f}, last, 1.3f);
    for (size_t i = 0; i < last.size(); ++i)
        pluck(b.melodic, {at(139, 0) + 0.03 * double(i), 5.5, 0.3f, -0.6f + 0.2f * float(i)}, last[i] + 12, b.noise);
    bass(b.bassLine, {at(139, 0), 5.0, 0.5f, 0.0f}, 33);
}

void bassLine(Buses& b)
{
    for (int bar = 17; bar < 139; ++bar) {
        if (bar >= 85 && bar < 97)
            continue;
        int root = chordOfBar(bar).root;
        bool halfTime = bar >= 49 && bar < 53;
        for (int e = 0; e < 8; ++e) {
            if (halfTime && e % 4 != 0)
                continue;
            double length = halfTime ? beats(1.9) : beats(0.42);
            // The finale's upbeats jump an octave.
            int note = bar >= 97 && e % 2 ? root + 12 : root;
            bass(b.bassLine, {at(bar, 0.5 * e), length, 0.55f, 0.0f}, note);
        }
    }
}

void drums(Buses& b)
{
    for (int bar = 17; bar < 139; ++bar) {
        if (bar >= 85 && bar < 97)
            continue;
        bool halfTime = bar >= 49 && bar < 53;
        bool snareOn = (bar >= 53 && bar < 85) || bar >= 97;
        bool lastBeatsDrop = bar == 48 || bar == 84;
        for (int beat = 0; beat < 4; ++beat) {
            if (lastBeatsDrop && beat >= 2)
                continue;
            if (!halfTime || beat % 2 == 0)
                b.kickAt(at(bar, beat), 0.95f);
            if (snareOn && beat % 2 == 1)
                snare(b.drums, {at(bar, beat), 0.3, bar < 65 ? 0.62f : 0.5f, 0.05f}, b.noise);
        }
        // Hats: off-beat eighths from bar 21, sixteenths in the finale.
        if (bar >= 21 && !lastBeatsDrop) {
            int steps = bar >= 97 ? 16 : 8;
            for (int s = 0; s < steps; ++s) {
                bool offBeat = (s * 8 / steps) % 2 == 1;
                if (steps == 8 && !offBeat)
                    continue;
                bool open = s == steps - 1 && bar % 2 == 0;
                float gain = offBeat ? 0.32f : 0.16f;
                hat(b.drums, {at(bar, 4.0 * s / steps), 0.1, gain, 0.35f}, b.noise, open);
            }
        }
    }
    // Crashes mark the parts and the rockets; risers lead into them.
    for (int bar : {17, 27, 49, 53, 65, 97})
        crash(b.drums, {at(bar, 0), 2.6, 0.45f, 0.0f}, b.noise);
    for (int bar = 101; bar < 133; bar += 4)
        crash(b.drums, {at(bar, 0), 2.6, 0.3f, 0.0f}, b.noise);
    riser(b.drums, {at(25, 0), 2 * kSecondsPerBar, 0.35f, 0.0f}, b.noise);
    riser(b.drums, {at(95, 0), 2 * kSecondsPerBar, 0.4f, 0.0f}, b.noise);
    // The accents of the last bars, with the spark fountains.
    for (int bar = 133; bar < 139; ++bar) {
        crash(b.drums, {at(bar, 0), 2.6, 0.35f, 0.0f}, b.noise);
        snare(b.drums, {at(bar, 2.5), 0.3, 0.45f, -0.1f}, b.noise);
    }
    for (int s = 0; s < 8; ++s)
        snare(b.drums, {at(138, 2.0 + 0.25 * s), 0.3, 0.3f + 0.04f * float(s), 0.0f}, b.noise);
    b.kickAt(at(139, 0), 1.0f);
    crash(b.drums, {at(139, 0), 2.6, 0.5f, 0.0f}, b.noise);
}

void melody(Buses& b)
{
    for (int bar = 65; bar < 85; bar += 4)
        if ((bar - 65) / 4 % 2)
            phrase(b.melodic, bar, kGreetAnswer, 0.3f, 0);
        else
            phrase(b.melodic, bar, kGreetCall, 0.3f, 0);
    for (int bar = 105; bar < 133; bar += 4)
        phrase(b.melodic, bar, kFinaleTheme, 0.28f, bar >= 121 ? 12 : 0);
}

}  // namespace

std::vector<int16_t> composeShowMusic()
{
    size_t frames = static_cast<size_t>(kMusicSeconds * kSampleRate);
    Buses b(frames);
    padsAndArps(b);
    bassLine(b);
    drums(b);
    melody(b);

    duck(b.pads, b.kicks, 0.45f);
    duck(b.bassLine, b.kicks, 0.55f);
    duck(b.melodic, b.kicks, 0.25f);

    StereoBuffer mix(frames);
    pingPongDelay(b.melodic, mix, 0.75 * kSecondsPerBeat, 0.45f, 0.3f);
    StereoBuffer roomSend(frames);
    mixInto(roomSend, b.pads, 0.6f);
    mixInto(roomSend, b.melodic, 0.7f);
    mixInto(roomSend, b.drums, 0.12f);
    reverb(roomSend, mix, 0.9f);
    mixInto(mix, b.pads, 1.0f);
    mixInto(mix, b.bassLine, 0.8f);
    mixInto(mix, b.melodic, 0.8f);
    mixInto(mix, b.drums, 0.9f);
    return master(mix, 1.6f, 0.89f);
}
