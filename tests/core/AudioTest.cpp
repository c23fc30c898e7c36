#include "core/Audio.h"

#include "TestFiles.h"
#include "ToneMp3.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AudioTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = fs::temp_directory_path() / ("tarvex-audio-" + std::to_string(getpid()));
        fs::create_directories(dir);
        ASSERT_TRUE(writeToneMp3((dir / "long.mp3").string(), 3.0));
        ASSERT_TRUE(writeToneMp3((dir / "short.mp3").string(), 0.3));
        std::ofstream(dir / "text.mp3") << "this is not an mp3 file, only some words\n";
        std::ofstream(dir / "empty.mp3");
        // Headless runs play through OpenAL Soft's null output (set for every test).
        ASSERT_TRUE(initAudio());
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static fs::path dir;
};

fs::path AudioTest::dir;

// The program keeps its one stream to the end; the tests open several and let each go.
void release(MusicStream* music)
{
    alDeleteSources(1, &music->source);
    alDeleteBuffers(1, &music->buffer);
    delete music;
}

// A file decoded, with what the decode wrote to the log.
struct Decoded {
    bool ok = false;
    std::vector<int16_t> samples;
    int channels = 0;
    long rate = 0;
    std::string problem;
    std::string log;
    double seconds() const { return static_cast<double>(samples.size()) / channels / static_cast<double>(rate); }
};

Decoded decode(const fs::path& path)
{
    Decoded d;
    testing::internal::CaptureStdout();
    d.ok = decodeMp3(path.c_str(), d.samples, d.channels, d.rate, d.problem);
    d.log = testing::internal::GetCapturedStdout();
    return d;
}

// The tone's frequency between two times (held to the decoded length): rising zero crossings of the
// left channel per second.
double toneFrequency(const Decoded& d, double from, double to)
{
    const auto first = static_cast<size_t>(from * static_cast<double>(d.rate));
    const auto last = std::min(static_cast<size_t>(to * static_cast<double>(d.rate)), d.samples.size() / 2);
    int crossings = 0;
    for (size_t frame = first + 1; frame < last; ++frame)
        if (d.samples[(frame - 1) * 2] < 0 && d.samples[frame * 2] >= 0)
            ++crossings;
    return crossings / (to - from);
}

}  // namespace

TEST_F(AudioTest, DecodesTheWholeFileAtOpen)
{
    const Decoded d = decode(dir / "long.mp3");
    ASSERT_TRUE(d.ok) << d.problem;
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.rate, 44100);
    // The encoder's padding may add up to a few frames of 1152 samples.
    EXPECT_NEAR(d.seconds(), 3.0, 0.1);
    EXPECT_NEAR(toneFrequency(d, 0.5, 2.5), 440.0, 2.0);
    EXPECT_EQ(d.log, "") << "a whole decode writes no line";
}

// Two MP3 files of different rates joined: the part that follows the change is converted to the
// rate the file starts with, so the whole tune decodes, at its own pitch, and nothing is logged.
TEST_F(AudioTest, ARateChangePartwayIsConvertedAndTheWholeFileDecodes)
{
    const std::pair<int, int> rates[] = {{44100, 22050}, {44100, 48000}, {22050, 44100}, {48000, 8000}};
    for (const auto& [firstRate, secondRate] : rates) {
        const fs::path path = dir / ("joined-" + std::to_string(firstRate) + "-" + std::to_string(secondRate) + ".mp3");
        ASSERT_TRUE(writeToneMp3(path.string(), 2.0, 440.0, firstRate));
        ASSERT_TRUE(writeToneMp3(path.string(), 1.0, 660.0, secondRate, true));
        const Decoded d = decode(path);
        SCOPED_TRACE(path.filename().string());
        ASSERT_TRUE(d.ok) << d.problem;
        EXPECT_EQ(d.rate, firstRate);
        EXPECT_EQ(d.channels, 2);
        // Both parts, each with its encoder's delay and padding.
        EXPECT_GE(d.seconds(), 3.0);
        EXPECT_LE(d.seconds(), 3.4);
        EXPECT_NEAR(toneFrequency(d, 0.5, 1.8), 440.0, 5.0);
        EXPECT_NEAR(toneFrequency(d, 2.4, 2.9), 660.0, 10.0) << "the second part at its own pitch";
        EXPECT_EQ(d.log, "");
    }
}

// Damage the decoder gets past costs a frame or two at most and is not logged. Damage it cannot
// get past ends the tune there, and one line names the file, the second where the tune now ends,
// the byte where decoding stopped and the decoder's reason.
TEST_F(AudioTest, DecodingThatStopsBeforeTheFileEndsIsLoggedWithWhereAndWhy)
{
    const std::string tone = testsupport::readFile(dir / "long.mp3");
    const size_t middle = tone.size() / 2;
    const std::string zeros(10000, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        double seconds;  // where the tune ends
        bool logged;
    };
    const Case cases[] = {
        {"cut-mid-frame", tone.substr(0, tone.size() - 100), 3.0, false},
        {"some-junk-in-the-middle", tone.substr(0, middle) + std::string(500, '\0') + tone.substr(middle), 3.0, false},
        {"junk-in-the-middle", tone.substr(0, middle) + zeros + tone.substr(middle), 1.5, true},
        {"junk-at-the-end", tone + zeros, 3.0, true},
    };
    const std::string reason = "Failed to find valid MPEG data within limit on resync.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / (std::string(c.name) + ".mp3");
        testsupport::writeFile(path, c.bytes);
        const Decoded d = decode(path);
        ASSERT_TRUE(d.ok) << d.problem;
        EXPECT_NEAR(d.seconds(), c.seconds, 0.1);
        if (!c.logged) {
            EXPECT_EQ(d.log, "");
            continue;
        }
        const std::string start = "Tune " + path.string() + " ends at ";
        ASSERT_EQ(d.log.rfind(start, 0), 0u) << d.log;
        EXPECT_NEAR(std::stod(d.log.substr(start.size())), d.seconds(), 0.001) << d.log;
        EXPECT_NE(d.log.find(" s, where decoding stopped at byte "), std::string::npos) << d.log;
        EXPECT_NE(d.log.find(" of " + std::to_string(c.bytes.size()) + ": " + reason), std::string::npos) << d.log;
        EXPECT_EQ(std::count(d.log.begin(), d.log.end(), '\n'), 1) << d.log;
    }
}

TEST_F(AudioTest, TheOutputMixesAt44100Hz)
{
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    ASSERT_NE(device, nullptr);
    ALCint frequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    EXPECT_EQ(frequency, 44100);
}

TEST_F(AudioTest, MissingOrUndecodableFilesGiveNoStreamAndSayWhy)
{
    const std::pair<const char*, const char*> cases[] = {
        {"missing.mp3", "No such file or directory"},
        {"text.mp3", "no MPEG audio found: "},
        {"empty.mp3", "is empty"},
        {"", "is a directory"},  // the test's folder itself
    };
    for (const auto& [name, problem] : cases) {
        std::string got;
        EXPECT_EQ(openMusic((dir / name).c_str(), got), nullptr) << name;
        EXPECT_EQ(got.rfind(problem, 0), 0u) << name << ": " << got;
    }
}

TEST_F(AudioTest, PositionStartsAtZeroAndAdvancesInRealTime)
{
    std::string problem;
    MusicStream* music = openMusic((dir / "long.mp3").c_str(), problem);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(musicPosition(music), 0.0) << "not playing before it is started";
    playMusic(music);
    setMusicVolume(music, 20.0f);
    auto start = std::chrono::steady_clock::now();
    double previous = 0.0;
    double position = 0.0;
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        position = musicPosition(music);
        EXPECT_GE(position, previous) << "the position never goes back";
        previous = position;
        updateAudio();
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The null output mixes in periods of some milliseconds; a quarter second leaves room for a
    // loaded machine without letting a clock at the wrong speed through.
    EXPECT_NEAR(position, elapsed, 0.25);
    EXPECT_GT(position, 1.0);
    release(music);
}

TEST_F(AudioTest, AfterTheEndThePositionGoesOnWithTheWallClock)
{
    std::string problem;
    MusicStream* music = openMusic((dir / "short.mp3").c_str(), problem);
    ASSERT_NE(music, nullptr);
    double length = static_cast<double>(music->frameCount) / static_cast<double>(music->sampleRate);
    playMusic(music);
    auto start = std::chrono::steady_clock::now();
    double previous = 0.0;
    double position = 0.0;
    // Through the end and on: the clock never goes back or stops, so a timeline longer than the
    // tune still reaches its end.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 45; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        position = musicPosition(music);
        EXPECT_GE(position, previous);
        previous = position;
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the end is not taken for a lost output";
    EXPECT_GT(position, length + 0.2);
    EXPECT_NEAR(position, elapsed, 0.25);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(musicPosition(music), position + 0.09) << "and keeps going";
    release(music);
}

// OpenAL Soft stops every source when its output goes away. A source stopped long before its end
// is taken for that: the clock goes on from where the music was, with the wall clock, instead of
// jumping to the tune's end, and one line says so.
TEST_F(AudioTest, AStopShortOfTheEndIsALostOutputAndTheClockGoesOn)
{
    std::string problem;
    MusicStream* music = openMusic((dir / "long.mp3").c_str(), problem);
    ASSERT_NE(music, nullptr);
    playMusic(music);
    double before = 0.0;
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        before = musicPosition(music);
    }
    ASSERT_GT(before, 0.2);
    alSourceStop(music->source);
    testing::internal::CaptureStdout();
    const auto stopped = std::chrono::steady_clock::now();
    double position = before;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double next = musicPosition(music);
        EXPECT_GE(next, position) << "the position never goes back";
        position = next;
    }
    const std::string log = testing::internal::GetCapturedStdout();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_NEAR(position, before + elapsed, 0.1) << "on from the last position, not from the tune's end";
    EXPECT_EQ(log.rfind("Sound output lost at ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    release(music);
}

TEST(AudioDevice, NoOutputDeviceFailsTheInitialisation)
{
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            std::exit(initAudio() ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
}
