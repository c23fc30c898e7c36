#include "core/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <mpg123.h>

#include <algorithm>

namespace {

LPALGETSOURCEI64VSOFT getSourcei64 = nullptr;  // where the source-latency extension is offered

struct Mpg123Handle {
    mpg123_handle* handle = nullptr;
    ~Mpg123Handle()
    {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
    }
};

}  // namespace

bool initAudio()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device)
        return false;
    // The output mixes at the tune's own rate.
    const ALCint attributes[] = {ALC_FREQUENCY, 44100, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context))
        return false;
    if (alIsExtensionPresent("AL_SOFT_source_latency"))
        getSourcei64 = reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"));
    return true;
}

bool decodeMp3(const char* path, std::vector<int16_t>& samples, int& channels, long& rate)
{
    samples.clear();
    if (mpg123_init() != MPG123_OK)
        return false;
    Mpg123Handle mh;
    mh.handle = mpg123_new(nullptr, nullptr);
    if (!mh.handle)
        return false;
    mpg123_param(mh.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // One output format for the whole file: whatever rate and channel count it starts with, 16-bit.
    mpg123_format_none(mh.handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh.handle, path) != MPG123_OK)
        return false;
    int encoding = 0;
    if (mpg123_getformat(mh.handle, &rate, &channels, &encoding) != MPG123_OK)
        return false;
    mpg123_format_none(mh.handle);
    mpg123_format(mh.handle, rate, channels, encoding);
    std::vector<unsigned char> chunk(65536);
    for (;;) {
        size_t done = 0;
        int result = mpg123_read(mh.handle, chunk.data(), chunk.size(), &done);
        const auto* pcm = reinterpret_cast<const int16_t*>(chunk.data());
        samples.insert(samples.end(), pcm, pcm + done / sizeof(int16_t));
        if (result == MPG123_DONE)
            break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;  // damaged data ends the tune where it is
    }
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    return !samples.empty() && (channels == 1 || channels == 2);
}

MusicStream* openMusic(const char* path)
{
    std::vector<int16_t> samples;
    int channels = 0;
    long rate = 0;
    if (!decodeMp3(path, samples, channels, rate))
        return nullptr;
    auto* music = new MusicStream;
    music->sampleRate = rate;
    music->frameCount = static_cast<int64_t>(samples.size() / static_cast<size_t>(channels));
    alGetError();
    alGenBuffers(1, &music->buffer);
    alBufferData(music->buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), static_cast<ALsizei>(rate));
    alGenSources(1, &music->source);
    alSourcei(music->source, AL_BUFFER, static_cast<ALint>(music->buffer));
    if (alGetError() != AL_NO_ERROR) {
        delete music;
        return nullptr;
    }
    return music;
}

void playMusic(MusicStream* music)
{
    ALint state = AL_INITIAL;
    alGetSourcei(music->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(music->source);
}

void setMusicVolume(MusicStream* music, float volume)
{
    alSourcef(music->source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

double musicPosition(const MusicStream* music)
{
    double frames = 0.0;
    if (getSourcei64) {
        ALint64SOFT offsetAndLatency[2] = {0, 0};
        getSourcei64(music->source, AL_SAMPLE_OFFSET_LATENCY_SOFT, offsetAndLatency);
        frames = static_cast<double>(offsetAndLatency[0]) / 4294967296.0;  // 32.32 fixed point
    } else {
        ALint offset = 0;
        alGetSourcei(music->source, AL_SAMPLE_OFFSET, &offset);
        frames = offset;
    }
    // A source that has played to its end reads offset 0 again; the tune is then at its end. The
    // state is asked after the offset, so an end reached between the two calls cannot show as 0.
    ALint state = AL_INITIAL;
    alGetSourcei(music->source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED)
        return static_cast<double>(music->frameCount) / static_cast<double>(music->sampleRate);
    return frames / static_cast<double>(music->sampleRate);
}

void updateAudio() {}
