#pragma once
// The show's clock as the content sees it: 160 beats a minute in 4/4, 8 timeline rows a beat,
// 64/3 rows a second, one bar = 32 rows = 1.5 s. Music, tracks and scene animation all count
// from these, so the cuts, the beats and the pictures stay together.

namespace show {

constexpr double kBeatsPerMinute = 160.0;
constexpr double kSecondsPerBeat = 60.0 / kBeatsPerMinute;
constexpr double kSecondsPerBar = 4.0 * kSecondsPerBeat;
constexpr int kRowsPerBeat = 8;
constexpr int kRowsPerBar = 32;
constexpr double kRowsPerSecond = 64.0 / 3.0;

// First row of bar b (bars count from 1, as musicians do).
constexpr int barRow(int bar) { return (bar - 1) * kRowsPerBar; }
// Music time of a row, seconds.
constexpr double rowSeconds(double row) { return row / kRowsPerSecond; }
// Music time of the start of bar b, seconds.
constexpr double barSeconds(double bar) { return (bar - 1.0) * kSecondsPerBar; }

// Rows where "Part" steps to 1..7; index p - 1 for part p.
constexpr int kPartRows[7] = {0, 512, 1536, 2048, 2688, 3072, 4480};
// First bar of part p (1..6), and the bar where the show ends.
constexpr int kPartBars[7] = {1, 17, 49, 65, 85, 97, 141};
// Length of the music: it runs on past the end row so the clock reaches it.
constexpr double kMusicSeconds = 214.5;

}  // namespace show
