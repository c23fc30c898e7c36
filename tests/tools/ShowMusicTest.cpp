#include "tools/content/ShowMusic.h"
#include "tools/content/ShowTiming.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<short> samples;
};

// Decodes an MP3 file the way the show's player reads it: a whole stream with its frames.
Decoded decodeMp3(const std::string& path)
{
    Decoded d;
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open(h, path.c_str()) != MPG123_OK)
        return d;
    int encoding = 0;
    mpg123_getformat(h, &d.rate, &d.channels, &encoding);
    std::vector<unsigned char> buffer(65536);
    size_t done = 0;
    int status;
    do {
        status = mpg123_read(h, buffer.data(), buffer.size(), &done);
        const short* s = reinterpret_cast<const short*>(buffer.data());
        d.samples.insert(d.samples.end(), s, s + done / 2);
    } while (status == MPG123_OK);
    mpg123_close(h);
    mpg123_delete(h);
    return d;
}

double rmsDb(const std::vector<short>& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return 10.0 * std::log10(sum / double(to - from) / (32768.0 * 32768.0) + 1e-20);
}

}  // namespace

TEST(ShowMusic, TheGeneratedMp3OutlastsTheShowLoudAndUnclipped)
{
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    Decoded d = decodeMp3(std::string(runDir) + "/snd.mp3");
    ASSERT_EQ(d.rate, 44100);
    ASSERT_EQ(d.channels, 2);
    double seconds = double(d.samples.size()) / 2.0 / 44100.0;
    // The show ends when "Part" reaches 7 at 210 s: the clock must get there while playing.
    EXPECT_GT(seconds, show::rowSeconds(show::kPartRows[6]) + 2.0);

    int peak = 0;
    size_t clipped = 0;
    for (short v : d.samples) {
        peak = std::max(peak, std::abs(int(v)));
        clipped += std::abs(int(v)) >= 32767;
    }
    EXPECT_EQ(clipped, 0u);
    EXPECT_GT(peak, 24000);

    // Every part is audible and the full sections are loud; the picture's breakdown is quieter.
    auto partDb = [&](double from, double to) {
        return rmsDb(d.samples, size_t(from * 44100) * 2, size_t(to * 44100) * 2);
    };
    double opening = partDb(2, 22), city = partDb(30, 70), pistol = partDb(80, 94),
           greetings = partDb(98, 124), picture = partDb(128, 142), finale = partDb(150, 200);
    for (double db : {opening, city, pistol, greetings, picture, finale})
        EXPECT_GT(db, -30.0);
    EXPECT_GT(finale, -16.0);
    EXPECT_LT(picture, finale);
}
