#include "core/Audio.h"

#include "core/DataFile.h"
#include "core/Log.h"
#include "core/MusicClock.h"
#include "core/OutOfMemory.h"
#include "core/StaticOrder.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <mpg123.h>

#include <algorithm>
#include <climits>

namespace {

// One OpenAL buffer holds the whole tune, and its size is an int: a little over three hours of
// 16-bit stereo at 44100 Hz.
constexpr size_t kMaxDecodedBytes = INT_MAX;
// The file is checked before the decoder opens it; the decoded size is what bounds the memory.
constexpr size_t kMaxMp3Bytes = 1024u * 1024u * 1024u;

LPALGETSOURCEI64VSOFT getSourcei64 = nullptr;  // where the source-latency extension is offered

// The output device and its context, closed when the process ends: OpenAL Soft reports a device
// still open at its own exit as an error.
struct AudioOutput {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> sources;  // of the streams opened; those still there are deleted at the end
    std::vector<ALuint> buffers;

    AudioOutput() = default;
    ~AudioOutput()
    {
        if (!device)
            return;
        // Deleted here rather than with the context and device, which would warn of them.
        for (ALuint source : sources)
            if (alIsSource(source))
                alDeleteSources(1, &source);
        for (ALuint buffer : buffers)
            if (alIsBuffer(buffer))
                alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
    }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
};

AudioOutput audioOutput STATIC_ORDER(kStaticAudioOutput);

// Whether the output device is still there; a device that cannot tell is taken as there.
bool outputConnected()
{
    ALCint connected = ALC_TRUE;
    if (audioOutput.device && alcIsExtensionPresent(audioOutput.device, "ALC_EXT_disconnect"))
        alcGetIntegerv(audioOutput.device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

// The decoder reports running out of memory by its code, some calls as their result, others as
// MPG123_ERR with the code kept in the handle.
bool decoderOutOfMemory(mpg123_handle* handle, int result)
{
    return result == MPG123_OUT_OF_MEM || (result == MPG123_ERR && handle && mpg123_errcode(handle) == MPG123_OUT_OF_MEM);
}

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
    audioOutput.device = device;
    // The output mixes at the tune's own rate.
    const ALCint attributes[] = {ALC_FREQUENCY, 44100, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    audioOutput.context = context;
    if (!context || !alcMakeContextCurrent(context))
        return false;
    if (alIsExtensionPresent("AL_SOFT_source_latency"))
        getSourcei64 = reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"));
    return true;
}

bool decodeMp3(const char* path, std::vector<int16_t>& samples, int& channels, long& rate, std::string& problem)
{
    const ReadingScope reading(path);
    samples.clear();
    // The decoder reads the descriptor opened and checked here, never the path again, so nothing
    // put in the file's place after the check (a FIFO) can make it wait. Destroyed after the
    // decoder, which does not close it.
    DataFileReader reader;
    const DataFile file = openDataFile(path, reader, kMaxMp3Bytes);
    problem = file.problem;
    if (problem.empty() && file.size == 0)
        problem = "is empty";
    if (!problem.empty())
        return false;
    // Where the decoder runs out of memory, the start ends as it does for any allocation of ours,
    // naming the file (the ReadingScope above), rather than taking it for damage in the file.
    int result = mpg123_init();
    if (decoderOutOfMemory(nullptr, result))
        endOutOfMemory();
    if (result != MPG123_OK) {
        problem = std::string("mpg123: ") + mpg123_plain_strerror(result);
        return false;
    }
    Mpg123Handle mh;
    mh.handle = mpg123_new(nullptr, &result);
    if (decoderOutOfMemory(nullptr, result))
        endOutOfMemory();
    if (!mh.handle) {
        problem = std::string("mpg123: ") + mpg123_plain_strerror(result);
        return false;
    }
    // Automatic resampling is the library's default; it is named because joined files rely on it.
    mpg123_param(mh.handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_AUTO_RESAMPLE, 0);
    // One output format for the whole file: whatever rate and channel count it starts with, 16-bit.
    // Where the rate or channel count changes partway (files joined), the decoder converts the
    // frames that follow to that format, so the whole file still decodes.
    mpg123_format_none(mh.handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    int encoding = 0;
    result = mpg123_open_fd(mh.handle, reader.fd);
    if (result == MPG123_OK)
        result = mpg123_getformat(mh.handle, &rate, &channels, &encoding);
    if (decoderOutOfMemory(mh.handle, result))
        endOutOfMemory();
    if (result != MPG123_OK) {
        problem = std::string("no MPEG audio found: ") + mpg123_strerror(mh.handle);
        return false;
    }
    mpg123_format_none(mh.handle);
    mpg123_format(mh.handle, rate, channels, encoding);
    std::vector<unsigned char> chunk(65536);
    for (;;) {
        size_t done = 0;
        result = mpg123_read(mh.handle, chunk.data(), chunk.size(), &done);
        if ((samples.size() * sizeof(int16_t)) + done > kMaxDecodedBytes) {
            samples.clear();
            problem = "decodes to more than " + byteCountText(kMaxDecodedBytes) + " of samples, more than one buffer holds";
            return false;
        }
        const auto* pcm = reinterpret_cast<const int16_t*>(chunk.data());
        samples.insert(samples.end(), pcm, pcm + done / sizeof(int16_t));
        if (result == MPG123_DONE)
            break;
        if (decoderOutOfMemory(mh.handle, result))
            endOutOfMemory();
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            // Damaged data that the decoder cannot get past ends the tune where it is; the show
            // plays on with what was decoded, and the log says where and why.
            const double seconds = static_cast<double>(samples.size()) / channels / static_cast<double>(rate);
            infoLog << "Tune " << path << " ends at " << seconds << " s, where decoding stopped at byte "
                    << mpg123_tell_stream(mh.handle) << " of " << file.size << ": " << mpg123_strerror(mh.handle)
                    << std::endl;
            break;
        }
    }
    if (channels != 1 && channels != 2) {
        problem = "has " + std::to_string(channels) + " channels, not one or two";
        samples.clear();
        return false;
    }
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    if (samples.empty()) {
        problem = "holds no decodable audio";
        return false;
    }
    return true;
}

MusicStream* openMusic(const char* path, std::string& problem)
{
    std::vector<int16_t> samples;
    int channels = 0;
    long rate = 0;
    if (!decodeMp3(path, samples, channels, rate, problem))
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
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        const ALchar* text = alGetString(error);
        problem = std::string("OpenAL: ") + (text ? text : "error " + std::to_string(error));
        delete music;
        return nullptr;
    }
    audioOutput.sources.push_back(music->source);
    audioOutput.buffers.push_back(music->buffer);
    return music;
}

void playMusic(MusicStream* music)
{
    music->lastRead = std::chrono::steady_clock::now();
    ALint state = AL_INITIAL;
    alGetSourcei(music->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(music->source);
}

void setMusicVolume(MusicStream* music, float volume)
{
    alSourcef(music->source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

double musicPosition(MusicStream* music)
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
    // A source that has played to its end reads offset 0 again, and so does one whose output went
    // away. The state is asked after the offset, so an end reached between the two calls cannot
    // show as 0.
    ALint state = AL_INITIAL;
    alGetSourcei(music->source, AL_SOURCE_STATE, &state);
    const auto now = std::chrono::steady_clock::now();
    if (!music->stoppedSince && state == AL_STOPPED) {
        const double length = static_cast<double>(music->frameCount) / static_cast<double>(music->sampleRate);
        const double reached = music->lastPosition + std::chrono::duration<double>(now - music->lastRead).count();
        if (judgeMusicSource(true, outputConnected(), reached, length) == MusicSourceState::OutputLost) {
            // The show plays on silently from where the music was, rather than skipping to the
            // tune's end; the clock carries on from the last reading without a pause.
            infoLog << "Sound output lost at " << music->lastPosition << " s of the music; the show goes on without sound"
                    << std::endl;
            music->stoppedSince = music->lastRead;
            music->stoppedAt = music->lastPosition;
        } else {
            // The tune is over but the timeline may not be: the clock goes on with the wall clock
            // from here, so the show still reaches its end row. Noticing the end a frame late only
            // holds the clock still for that frame.
            music->stoppedSince = now;
            music->stoppedAt = length;
        }
    }
    if (music->stoppedSince)
        return music->stoppedAt + std::chrono::duration<double>(now - *music->stoppedSince).count();
    const double position = frames / static_cast<double>(music->sampleRate);
    if (state == AL_PLAYING) {
        music->lastPosition = position;
        music->lastRead = now;
    }
    return position;
}

void updateAudio() {}
