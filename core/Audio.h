#pragma once
// Audio output and the music stream, on OpenAL Soft and libmpg123.
// The whole file is decoded when it is opened into one OpenAL buffer played by one source, so a
// slow frame can never starve the output. The output device is OpenAL Soft's default; headless
// runs choose its null output with ALSOFT_DRIVERS=null, which plays in real time.
// The device, its context and the stream are never released: the music plays until the process ends.

#include <cstdint>
#include <vector>

struct MusicStream {
    unsigned int source = 0;  // the one OpenAL source
    unsigned int buffer = 0;  // the decoded file
    long sampleRate = 0;      // frames per second
    int64_t frameCount = 0;   // length in frames
};

// Opens the default output device at 44100 Hz; false when there is none.
bool initAudio();

// Decodes an MP3 file whole into a new stream, not yet playing; none when the file is missing or
// holds no decodable audio.
MusicStream* openMusic(const char* path);

// The file's decoded samples (16-bit, interleaved), its channel count and rate; false when the
// file is missing or holds no decodable audio.
bool decodeMp3(const char* path, std::vector<int16_t>& samples, int& channels, long& rate);

// Starts playing from the current position (the start, the first time).
void playMusic(MusicStream* music);

// Sets the stream's volume (1 is the file's own level; more is held at 1).
void setMusicVolume(MusicStream* music, float volume);

// The playing position in seconds; the full length once the stream has played to its end.
double musicPosition(const MusicStream* music);

// Once a frame: nothing is left to do with the whole file decoded up front.
void updateAudio();
