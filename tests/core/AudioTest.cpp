#include "core/Audio.h"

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

}  // namespace

TEST_F(AudioTest, DecodesTheWholeFileAtOpen)
{
    std::vector<int16_t> samples;
    int channels = 0;
    long rate = 0;
    std::string problem;
    ASSERT_TRUE(decodeMp3((dir / "long.mp3").c_str(), samples, channels, rate, problem)) << problem;
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    // The encoder's padding may add up to a few frames of 1152 samples.
    EXPECT_NEAR(static_cast<double>(samples.size()) / 2.0 / 44100.0, 3.0, 0.1);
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
