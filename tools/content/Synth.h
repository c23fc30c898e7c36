#pragma once
// A small synthesizer for the show's music: instruments that render one note each into a stereo
// buffer, and the effects and master stage of the mix. Everything is plain arithmetic on float
// buffers with a seeded noise source, so a render is the same on every run.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSampleRate = 44100;

// Two channels of float samples at kSampleRate; the owner sizes them.
struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoBuffer(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t frames() const { return left.size(); }
};

// Deterministic white noise in [-1, 1).
struct Noise {
    uint32_t state = 0x9e3779b9u;
    float next();
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float noteHz(int midi);

// Where a note sits and how loud: start in seconds, length in seconds, gain, pan -1 (left)..1 (right).
struct NoteSpot {
    double start;
    double length;
    float gain;
    float pan;
};

// Instruments; each adds one note into the buffer.
void pad(StereoBuffer& out, const NoteSpot& at, const std::vector<int>& chord, float brightness);
void pluck(StereoBuffer& out, const NoteSpot& at, int midi, Noise& noise);
void bass(StereoBuffer& out, const NoteSpot& at, int midi);
void lead(StereoBuffer& out, const NoteSpot& at, int midi);
void kick(StereoBuffer& out, const NoteSpot& at);
void snare(StereoBuffer& out, const NoteSpot& at, Noise& noise);
void hat(StereoBuffer& out, const NoteSpot& at, Noise& noise, bool open);
void crash(StereoBuffer& out, const NoteSpot& at, Noise& noise);
void riser(StereoBuffer& out, const NoteSpot& at, Noise& noise);

// Effects, in place or from a send buffer into an output.
void pingPongDelay(const StereoBuffer& send, StereoBuffer& out, double delaySeconds, float feedback, float mix);
void reverb(const StereoBuffer& send, StereoBuffer& out, float mix);
// Multiplies a bus by a gain that dips after each kick time, so the bass and pads breathe with it.
void duck(StereoBuffer& bus, const std::vector<double>& kickTimes, float depth);
// Adds src * gain into dst.
void mixInto(StereoBuffer& dst, const StereoBuffer& src, float gain);

// The master stage: DC removal, soft saturation, peak normalised to ceiling; returns 16-bit
// interleaved stereo.
std::vector<int16_t> master(const StereoBuffer& mix, float drive, float ceiling);
