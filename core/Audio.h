#pragma once
// Audio output and the music stream, on OpenAL Soft and libmpg123.
// The whole file is decoded when it is opened into one OpenAL buffer played by one source, so a
// slow frame can never starve the output. The output device is OpenAL Soft's default; headless
// runs choose its null output with ALSOFT_DRIVERS=null, which plays in real time.
// The music plays until the process ends: the device and its context are closed at the very end of
// the exit, after the material files are written, so that OpenAL Soft finds no device left open.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MusicStream {
    unsigned int source = 0;  // the one OpenAL source
    unsigned int buffer = 0;  // the decoded file
    long sampleRate = 0;      // frames per second
    int64_t frameCount = 0;   // length in frames
    double lastPosition = 0.0;                         // the last position read while it played
    std::chrono::steady_clock::time_point lastRead{};  // when that was
    // Once the source has stopped (the tune's end or a lost output): the clock goes on with the wall
    // clock from stoppedAt seconds, counted from stoppedSince.
    std::optional<std::chrono::steady_clock::time_point> stoppedSince;
    double stoppedAt = 0.0;
};

// Opens the default output device at 44100 Hz; false when there is none. The device stays open
// until the process exits.
bool initAudio();

// Decodes an MP3 file whole into a new stream, not yet playing; none when the file is missing or
// holds no decodable audio, with the reason in problem.
MusicStream* openMusic(const char* path, std::string& problem);

// The file's decoded samples (16-bit, interleaved), its channel count and rate; false when the
// file is missing or holds no decodable audio, with the reason in problem.
bool decodeMp3(const char* path, std::vector<int16_t>& samples, int& channels, long& rate, std::string& problem);

// Starts playing from the current position (the start, the first time).
void playMusic(MusicStream* music);

// Sets the stream's volume (1 is the file's own level; more is held at 1).
void setMusicVolume(MusicStream* music, float volume);

// The playing position in seconds. Once the stream has played to its end: its length plus the
// wall-clock time since the end was noticed, so that a timeline longer than the tune still runs on.
// Once the sound output is lost (logged once): the last position read, going on with the wall
// clock, so the show plays on silently to its end.
double musicPosition(MusicStream* music);

// Once a frame: nothing is left to do with the whole file decoded up front.
void updateAudio();
