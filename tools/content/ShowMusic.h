#pragma once
// The show's music: an original piece in A minor at 160 beats a minute whose sections change
// where the parts change, rendered with our synthesizer and encoded to MP3 with libmp3lame.

#include <cstdint>
#include <vector>

// The whole piece as interleaved 16-bit stereo at 44.1 kHz.
std::vector<int16_t> composeShowMusic();

// MP3 (MPEG-1 layer III, constant bit rate) of interleaved stereo PCM at 44.1 kHz; false when
// the encoder fails.
bool encodeMp3(const std::vector<int16_t>& pcm, int kilobitsPerSecond, std::vector<unsigned char>& mp3);
