#pragma once
// A small MP3 for tests: a sine tone of a given length, encoded with LAME at 44100 Hz stereo.

#include <string>

// Writes the tone to path; false when it cannot be encoded or written.
bool writeToneMp3(const std::string& path, double seconds, double frequency = 440.0);
