/*
 * Encodes interleaved stereo 16-bit PCM at kSampleRate into constant-bitrate joint-stereo MP3 with
 * lame. Samples are fed in chunks of up to 8192 frames, each chunk's output is appended to mp3,
 * and a final flush adds what lame still holds. The unique_ptr closes the lame handle on every
 * return path.
 */
#include "tools/content/ShowMusic.h"

#include "tools/content/Synth.h"

#include <lame/lame.h>

#include <memory>

namespace {

struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

}  // namespace

bool encodeMp3(const std::vector<int16_t>& pcm, int kilobitsPerSecond, std::vector<unsigned char>& mp3)
{
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame)
        return false;
    lame_set_in_samplerate(lame.get(), kSampleRate);
    lame_set_out_samplerate(lame.get(), kSampleRate);
    lame_set_num_channels(lame.get(), 2);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_brate(lame.get(), kilobitsPerSecond);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_quality(lame.get(), 3);
    // With VBR off, no VBR header frame is written.
    lame_set_bWriteVbrTag(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0)
        return false;

    const int chunkFrames = 8192;
    // One buffer is reused for every chunk and the flush; it allows 1.25 bytes per frame plus
    // 7200.
    std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * chunkFrames + 7200));
    // Any earlier contents are replaced; after a failure mp3 keeps the chunks encoded so far.
    mp3.clear();
    // A frame is one left and one right sample; an odd trailing sample is ignored.
    size_t frames = pcm.size() / 2;
    for (size_t first = 0; first < frames; first += chunkFrames) {
        // For example, 20000 frames are fed as 8192, 8192 and 3616.
        int count = static_cast<int>(std::min<size_t>(chunkFrames, frames - first));
        // lame takes the interleaved samples as non-const but does not change them.
        short* samples = const_cast<short*>(pcm.data() + 2 * first);
        int bytes = lame_encode_buffer_interleaved(lame.get(), samples, count, buffer.data(),
                                                   static_cast<int>(buffer.size()));
        if (bytes < 0)
            return false;
        mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
    }
    // Without the flush, the frames lame still buffers would be missing from the end.
    int bytes = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (bytes < 0)
        return false;
    mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + bytes);
    return true;
}
