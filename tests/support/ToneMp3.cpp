/*
 * Synthesises a stereo sine tone, encodes it in one LAME pass plus a flush, and writes or appends
 * the bytes to a file.
 */
#include "ToneMp3.h"

#include <lame/lame.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

bool writeToneMp3(const std::string& path, double seconds, double frequency, int rate, bool append)
{
    // The frame count is truncated: 0.5 s at 44100 Hz gives 22050 frames.
    const int frames = static_cast<int>(seconds * rate);
    std::vector<int16_t> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        double s = std::sin(2.0 * M_PI * frequency * i / rate);
        left[static_cast<size_t>(i)] = static_cast<int16_t>(8000.0 * s);
        // The right channel is quieter than the left (6000 against 8000), so the two channels
        // differ.
        right[static_cast<size_t>(i)] = static_cast<int16_t>(6000.0 * s);
    }
    lame_global_flags* lame = lame_init();
    if (!lame)
        return false;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 64);
    lame_set_quality(lame, 7);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    // Sized for LAME's worst case of 1.25 × samples + 7200 bytes, plus 7200 more for the flush;
    // one second at 44100 Hz needs 69525 bytes.
    std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * frames + 7200 + 7200));
    int size = lame_encode_buffer(lame, left.data(), right.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
    // The flush output follows the encoded bytes and is skipped when encoding failed.
    int tail = size >= 0 ? lame_encode_flush(lame, mp3.data() + size, static_cast<int>(mp3.size()) - size) : -1;
    lame_close(lame);
    if (size < 0 || tail < 0)
        return false;
    std::ofstream out(path, append ? std::ios::binary | std::ios::app : std::ios::binary);
    out.write(reinterpret_cast<const char*>(mp3.data()), size + tail);
    return static_cast<bool>(out);
}
