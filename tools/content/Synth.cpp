/*
 * Renders the show's music one note at a time into shared float stereo buffers, then turns a
 * finished mix into 16-bit PCM. Instruments are built from a few private parts: a band-limited
 * saw, a state-variable filter, an envelope and equal-power panning. Each instrument clips its
 * note to the buffer with spanOf and adds into it, so notes overlap freely and the call order does
 * not change the sum. Noise-driven instruments advance the caller's Noise, so the result depends
 * on the order of those calls. The effects read a send buffer and add into an output, duck scales
 * a bus in place, and master comes last.
 */
#include "tools/content/Synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRate = float(kSampleRate);

// Rounds to the nearest frame and treats negative times as 0; for example 0.5 s gives 22050.5,
// which truncates to frame 22050.
size_t frameAt(double seconds)
{
    return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate + 0.5);
}

// The band of frames a note writes, clipped to the buffer.
struct Span {
    size_t first;
    size_t count;
};

// Both ends are clamped to the buffer, so a note that starts past the end gets count 0 and writes
// nothing, and a note that runs past the end is cut short.
Span spanOf(const StereoBuffer& out, double start, double seconds)
{
    size_t first = std::min(frameAt(start), out.frames());
    size_t last = std::min(frameAt(start + seconds), out.frames());
    return {first, last - first};
}

// Equal-power pan gains.
struct Pan {
    float left;
    float right;
};

// Maps pan -1..1 to an angle of 0..pi/2, so left² + right² stays gain². At pan 0 each side gets
// gain * 0.707. At pan -1 the left side gets the full gain and the right side gets 0.
Pan panOf(float pan, float gain)
{
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPi / 4.0f;
    return {std::cos(angle) * gain, std::sin(angle) * gain};
}

// Removes most of the aliasing of a naive saw at its wrap.
float polyBlep(float t, float dt)
{
    // Inside one phase step after the wrap, the residual runs from -1 up to 0. It is subtracted
    // from the ramp to smooth the jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    // Inside one phase step before the wrap, the residual rises from 0 to 1, which matches the
    // other side of the jump.
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Saw {
    float phase = 0.0f;

    // Returns the ramp 2*phase - 1 at the current phase and then advances the phase. At 440 Hz, dt
    // is about 0.00998, so one cycle takes about 100 samples.
    float next(float hz)
    {
        float dt = hz / kRate;
        float v = 2.0f * phase - 1.0f - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return v;
    }
};

// Trapezoidal state-variable filter: stable under fast cutoff changes.
struct Svf {
    float ic1 = 0.0f, ic2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    void set(float cutoff, float q)
    {
        // Pre-warps the cutoff with tan. The cutoff is first clamped to 10 Hz..19845 Hz (0.45 *
        // rate), which keeps g finite. Higher q gives a smaller damping k and a sharper peak.
        float g = std::tan(kPi * std::clamp(cutoff, 10.0f, kRate * 0.45f) / kRate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Takes one sample and updates the two integrator states. It leaves the low-pass, band-pass
    // and high-pass outputs in low, band and high for the caller to read.
    void run(float v0)
    {
        float v3 = v0 - ic2;
        float v1 = a1 * ic1 + a2 * v3;
        float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        low = v2;
        band = v1;
        high = v0 - k * v1 - v2;
    }
};

// Attack, then full level until the note's end, then an exponential-looking release.
float envelope(float t, float attack, float length, float release)
{
    // A linear attack ramp: with an attack of 0.7 s, t = 0.35 gives 0.5. The caller must pass an
    // attack greater than 0.
    if (t < attack)
        return t / attack;
    if (t < length)
        return 1.0f;
    // The release is the square of the remaining fraction. Halfway through (r = 0.5) it gives
    // 0.25, and from r = 1 onwards it gives 0.
    float r = (t - length) / release;
    return r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
}

void add(StereoBuffer& out, size_t i, float v, Pan p)
{
    out.left[i] += v * p.left;
    out.right[i] += v * p.right;
}

}  // namespace

float Noise::next()
{
    // Xorshift32. The state must never be zero, or the output stays fixed.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits cover 0..16777215. Dividing by 2^23 and subtracting 1 puts the result in
    // [-1, 1).
    return float(state >> 8) / 8388608.0f - 1.0f;
}

float noteHz(int midi)
{
    // Equal temperament around A4: midi 60 gives 440 * 2^(-9/12), about 261.6 Hz.
    return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f);
}

void pad(StereoBuffer& out, const NoteSpot& at, const std::vector<int>& chord, float brightness)
{
    const float release = 1.6f;
    const float detune[3] = {-0.11f, 0.0f, 0.13f};
    const float spread[3] = {-0.7f, 0.0f, 0.7f};
    // The span includes the release tail, so a note of length L writes L + 1.6 s of frames.
    Span s = spanOf(out, at.start, at.length + release);
    float length = float(at.length);
    for (size_t n = 0; n < chord.size(); ++n) {
        for (int d = 0; d < 3; ++d) {
            Saw saw;
            // Staggers the start phases of the voices over sevenths, so the detuned copies do not
            // start in step and add up to a click.
            saw.phase = float((n * 3 + size_t(d)) % 7) / 7.0f;
            Svf filter;
            float hz = noteHz(chord[n]) * std::pow(2.0f, detune[d] / 12.0f);
            // Each chord note gets three voices spread across the stereo field around at.pan. The
            // gain is split over chord.size() * 3 voices, so a larger chord is not louder. An
            // empty chord adds nothing.
            Pan p = panOf(spread[d] * 0.8f + at.pan, at.gain / float(chord.size() * 3));
            for (size_t i = 0; i < s.count; ++i) {
                float t = float(i) / kRate;
                // The filter is updated every 32 samples rather than every sample. The cutoff is
                // scaled by brightness and drifts slowly between 200 and 1200 Hz times brightness,
                // with a different phase for each chord note.
                if (i % 32 == 0)
                    filter.set(brightness * (700.0f + 500.0f * std::sin(t * 0.9f + float(n))), 0.8f);
                filter.run(saw.next(hz));
                add(out, s.first + i, filter.low * envelope(t, 0.7f, length, release), p);
            }
        }
    }
}

void pluck(StereoBuffer& out, const NoteSpot& at, int midi, Noise& noise)
{
    // Karplus-Strong: a noise burst circulating through a damped delay line of one period.
    size_t period = std::max<size_t>(2, size_t(kRate / noteHz(midi) + 0.5f));
    std::vector<float> line(period);
    float previous = 0.0f;
    for (float& v : line) {
        // A one-pole smoothing of the noise burst softens the attack. This draws period values
        // from the shared Noise.
        previous = 0.5f * previous + 0.5f * noise.next();
        v = previous;
    }
    Span s = spanOf(out, at.start, at.length + 0.05);
    Pan p = panOf(at.pan, at.gain);
    float length = float(at.length);
    size_t index = 0;
    for (size_t i = 0; i < s.count; ++i) {
        size_t nextIndex = index + 1 == period ? 0 : index + 1;
        float v = line[index];
        // Averaging each sample with its neighbour, times 0.4985, removes a little high end and
        // energy on every pass, which makes the string decay.
        line[index] = 0.4985f * (v + line[nextIndex]);
        index = nextIndex;
        add(out, s.first + i, v * envelope(float(i) / kRate, 0.002f, length, 0.05f), p);
    }
}

void bass(StereoBuffer& out, const NoteSpot& at, int midi)
{
    Span s = spanOf(out, at.start, at.length + 0.04);
    Pan p = panOf(at.pan, at.gain);
    float hz = noteHz(midi);
    float length = float(at.length);
    Saw saw;
    float subPhase = 0.0f;
    Svf filter;
    for (size_t i = 0; i < s.count; ++i) {
        float t = float(i) / kRate;
        if (i % 16 == 0)
            filter.set(160.0f + 1500.0f * std::exp(-t * 14.0f), 1.1f);
        filter.run(saw.next(hz));
        // A sine one octave below the note is added to the saw. Its phase is kept in [0, 1) so
        // precision holds over long notes.
        subPhase += hz * 0.5f / kRate;
        subPhase -= std::floor(subPhase);
        float v = filter.low * 0.7f + 0.6f * std::sin(2.0f * kPi * subPhase);
        add(out, s.first + i, v * envelope(t, 0.003f, length, 0.04f), p);
    }
}

void lead(StereoBuffer& out, const NoteSpot& at, int midi)
{
    Span s = spanOf(out, at.start, at.length + 0.2);
    Pan p = panOf(at.pan, at.gain);
    float hz = noteHz(midi);
    float length = float(at.length);
    Saw a, b;
    // The offset phase and the 1.006 ratio on the second saw (about 10 cents) make the two
    // oscillators beat.
    b.phase = 0.37f;
    Svf filter;
    for (size_t i = 0; i < s.count; ++i) {
        float t = float(i) / kRate;
        // Vibrato is 5.5 Hz at most ±0.4%. It is silent for the first 0.2 s and ramps to full
        // depth by about 0.53 s.
        float vibrato = 1.0f + 0.004f * std::min(1.0f, std::max(0.0f, t - 0.2f) * 3.0f) * std::sin(t * 2.0f * kPi * 5.5f);
        if (i % 16 == 0)
            filter.set(1400.0f + 2600.0f * std::exp(-t * 6.0f), 1.3f);
        filter.run(0.6f * a.next(hz * vibrato) + 0.6f * b.next(hz * vibrato * 1.006f));
        add(out, s.first + i, filter.low * envelope(t, 0.012f, length, 0.2f), p);
    }
}

void kick(StereoBuffer& out, const NoteSpot& at)
{
    // Kick, snare, hat and crash use fixed lengths and ignore at.length. The kick also ignores
    // at.pan and always sits in the centre.
    Span s = spanOf(out, at.start, 0.45);
    Pan p = panOf(0.0f, at.gain);
    float phase = 0.0f;
    for (size_t i = 0; i < s.count; ++i) {
        float t = float(i) / kRate;
        // The pitch falls from 166 Hz at the onset towards 46 Hz.
        float hz = 46.0f + 120.0f * std::exp(-t * 30.0f);
        phase += hz / kRate;
        float v = std::sin(2.0f * kPi * phase) * std::exp(-t * 6.5f);
        v = std::tanh(1.8f * v);
        // Fades out linearly over the last 25 ms of the 0.45 s span, so the cut at the span end
        // does not click.
        float fadeOut = std::min(1.0f, (0.45f - t) * 40.0f);
        add(out, s.first + i, v * fadeOut, p);
    }
}

void snare(StereoBuffer& out, const NoteSpot& at, Noise& noise)
{
    Span s = spanOf(out, at.start, 0.3);
    Pan p = panOf(at.pan, at.gain);
    Svf filter;
    filter.set(2400.0f, 0.9f);
    float phase = 0.0f;
    for (size_t i = 0; i < s.count; ++i) {
        float t = float(i) / kRate;
        // The tonal body glides from 250 Hz down to 190 Hz under the filtered noise rattle.
        phase += (190.0f + 60.0f * std::exp(-t * 40.0f)) / kRate;
        filter.run(noise.next());
        float body = std::sin(2.0f * kPi * phase) * std::exp(-t * 30.0f);
        float rattle = (filter.band * 1.4f + filter.high * 0.5f) * std::exp(-t * 16.0f);
        // Fades out over the last 20 ms of the 0.3 s span.
        float fadeOut = std::min(1.0f, (0.3f - t) * 50.0f);
        add(out, s.first + i, (0.55f * body + rattle) * fadeOut, p);
    }
}

void hat(StereoBuffer& out, const NoteSpot& at, Noise& noise, bool open)
{
    double seconds = open ? 0.35 : 0.06;
    Span s = spanOf(out, at.start, seconds);
    Pan p = panOf(at.pan, at.gain);
    Svf filter;
    filter.set(8000.0f, 0.7f);
    // A closed hat decays fast (e^-70t) within 0.06 s. An open hat rings for 0.35 s with e^-9t.
    // Both fade out over their last 10 ms.
    float decay = open ? 9.0f : 70.0f;
    for (size_t i = 0; i < s.count; ++i) {
        float t = float(i) / kRate;
        filter.run(noise.next());
        float fadeOut = std::min(1.0f, (float(seconds) - t) * 100.0f);
        add(out, s.first + i, filter.high * std::exp(-t * decay) * fadeOut, p);
    }
}

void crash(StereoBuffer& out, const NoteSpot& at, Noise& noise)
{
    Span s = spanOf(out, at.start, 2.6);
    // Each side runs its own filter on its own noise draws, at slightly different cutoffs, so the
    // wash is wide. This is why the crash writes the channels directly instead of panning.
    Svf left, right;
    left.set(4500.0f, 0.6f);
    right.set(4700.0f, 0.6f);
    for (size_t i = 0; i < s.count; ++i) {
        float t = float(i) / kRate;
        left.run(noise.next());
        right.run(noise.next());
        float e = at.gain * std::exp(-t * 2.0f) * std::min(1.0f, (2.6f - t) * 10.0f);
        out.left[s.first + i] += left.high * e;
        out.right[s.first + i] += right.high * e;
    }
}

void riser(StereoBuffer& out, const NoteSpot& at, Noise& noise)
{
    Span s = spanOf(out, at.start, at.length);
    Pan p = panOf(at.pan, at.gain);
    Svf filter;
    float length = float(at.length);
    for (size_t i = 0; i < s.count; ++i) {
        // x runs from 0 to 1 over the note, so the cutoff sweeps from 300 Hz to 7500 Hz (300 * 25)
        // and the level rises as x², from silence to at.gain.
        float x = float(i) / kRate / length;
        if (i % 32 == 0)
            filter.set(300.0f * std::pow(25.0f, x), 2.5f);
        filter.run(noise.next());
        add(out, s.first + i, filter.band * x * x, p);
    }
}

void pingPongDelay(const StereoBuffer& send, StereoBuffer& out, double delaySeconds, float feedback, float mix)
{
    // Rounds the delay to frames, with at least 1 frame so the ring index stays valid.
    size_t length = std::max<size_t>(1, frameAt(delaySeconds));
    std::vector<float> lineL(length, 0.0f), lineR(length, 0.0f);
    float toneL = 0.0f, toneR = 0.0f;
    size_t index = 0;
    for (size_t i = 0; i < send.frames(); ++i) {
        float yl = lineL[index];
        float yr = lineR[index];
        // A gentle low-pass in the loop darkens each repeat.
        toneL += 0.35f * (yl - toneL);
        toneR += 0.35f * (yr - toneR);
        // Only the left line is fed from the mono sum of the send. The right line is fed from the
        // left repeat, and the right repeat feeds back into the left, so echoes alternate sides.
        // The output reads only the lines, so the first echo arrives one delay after the send.
        lineL[index] = 0.5f * (send.left[i] + send.right[i]) + toneR * feedback;
        lineR[index] = toneL * feedback;
        out.left[i] += yl * mix;
        out.right[i] += yr * mix;
        index = index + 1 == length ? 0 : index + 1;
    }
}

namespace {

struct Comb {
    std::vector<float> line;
    size_t index = 0;
    float store = 0.0f;

    explicit Comb(size_t n) : line(n, 0.0f) {}
    float run(float in, float feedback, float damp)
    {
        float y = line[index];
        // One-pole low-pass in the feedback path. A larger damp keeps more of the previous value
        // and dulls the tail faster.
        store = y * (1.0f - damp) + store * damp;
        line[index] = in + store * feedback;
        index = index + 1 == line.size() ? 0 : index + 1;
        return y;
    }
};

struct Allpass {
    std::vector<float> line;
    size_t index = 0;

    explicit Allpass(size_t n) : line(n, 0.0f) {}
    float run(float in)
    {
        float b = line[index];
        // Stores the input plus half the delayed value and returns the delayed value minus the
        // input. The lengths must be greater than 0.
        line[index] = in + b * 0.5f;
        index = index + 1 == line.size() ? 0 : index + 1;
        return b - in;
    }
};

// One channel of a Schroeder-style room: parallel damped combs, then allpasses in series.
void reverbChannel(const std::vector<float>& in, std::vector<float>& out, size_t offset, float mix)
{
    const size_t combLengths[4] = {1116, 1188, 1277, 1356};
    const size_t allpassLengths[2] = {556, 441};
    std::vector<Comb> combs;
    for (size_t n : combLengths)
        combs.emplace_back(n + offset);
    std::vector<Allpass> allpasses;
    for (size_t n : allpassLengths)
        allpasses.emplace_back(n + offset);
    for (size_t i = 0; i < in.size(); ++i) {
        // Scales the input by 0.1 before the four combs, each with feedback 0.86, so the summed
        // tail does not blow up.
        float x = in[i] * 0.1f;
        float y = 0.0f;
        for (Comb& c : combs)
            y += c.run(x, 0.86f, 0.3f);
        for (Allpass& a : allpasses)
            y = a.run(y);
        out[i] += y * mix;
    }
}

}  // namespace

void reverb(const StereoBuffer& send, StereoBuffer& out, float mix)
{
    reverbChannel(send.left, out.left, 0, mix);
    // The right channel's lines are 23 samples longer, which gives a wider stereo image.
    reverbChannel(send.right, out.right, 23, mix);
}

void duck(StereoBuffer& bus, const std::vector<double>& kickTimes, float depth)
{
    // Sorts a copy, so the caller may pass kick times in any order.
    std::vector<double> times = kickTimes;
    std::sort(times.begin(), times.end());
    size_t next = 0;
    // Starting 10 s before zero keeps the gain at about 1 until the first kick.
    double last = -10.0;
    for (size_t i = 0; i < bus.frames(); ++i) {
        double t = double(i) / kSampleRate;
        while (next < times.size() && times[next] <= t)
            last = times[next++];
        float since = float(t - last);
        // At a kick the dip is 0.3 * depth. It deepens to the full depth within 3.5 ms, then
        // recovers with a 0.11 s time constant. For depth 0.5 the gain is 0.85 at the kick, about
        // 0.5 after 3.5 ms, and about 0.82 after 110 ms.
        float gain = 1.0f - depth * std::exp(-since / 0.11f) * std::min(1.0f, since * 200.0f + 0.3f);
        bus.left[i] *= gain;
        bus.right[i] *= gain;
    }
}

void mixInto(StereoBuffer& dst, const StereoBuffer& src, float gain)
{
    // Stops at the shorter of the two buffers.
    for (size_t i = 0; i < dst.frames() && i < src.frames(); ++i) {
        dst.left[i] += src.left[i] * gain;
        dst.right[i] += src.right[i] * gain;
    }
}

std::vector<int16_t> master(const StereoBuffer& mix, float drive, float ceiling)
{
    size_t n = mix.frames();
    std::vector<float> l(mix.left), r(mix.right);
    // DC removal, one-pole high-pass near 15 Hz.
    float coefficient = 1.0f - 2.0f * kPi * 15.0f / kRate;
    float pl = 0.0f, pr = 0.0f, ol = 0.0f, orr = 0.0f;
    // The tiny floor keeps silence from dividing by zero below.
    float peak = 1e-9f;
    for (size_t i = 0; i < n; ++i) {
        float yl = l[i] - pl + coefficient * ol;
        float yr = r[i] - pr + coefficient * orr;
        pl = l[i];
        pr = r[i];
        l[i] = ol = yl;
        r[i] = orr = yr;
        peak = std::max({peak, std::fabs(yl), std::fabs(yr)});
    }
    // Soft saturation on the peak-normalised mix keeps transients round and raises loudness.
    float norm = std::tanh(drive);
    float outPeak = 1e-9f;
    for (size_t i = 0; i < n; ++i) {
        // Dividing by the input peak puts the loudest sample at drive before tanh. Dividing by
        // tanh(drive) then brings that sample back to exactly ±1.
        l[i] = std::tanh(drive * l[i] / peak) / norm;
        r[i] = std::tanh(drive * r[i] / peak) / norm;
        outPeak = std::max({outPeak, std::fabs(l[i]), std::fabs(r[i])});
    }
    std::vector<int16_t> pcm(2 * n);
    // Sets the loudest sample to ceiling * 32767; a ceiling of 0.9 gives a peak of about 29490.
    // The samples are written interleaved, left then right.
    float scale = ceiling * 32767.0f / outPeak;
    for (size_t i = 0; i < n; ++i) {
        pcm[2 * i] = static_cast<int16_t>(std::lround(l[i] * scale));
        pcm[2 * i + 1] = static_cast<int16_t>(std::lround(r[i] * scale));
    }
    return pcm;
}
