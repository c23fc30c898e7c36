#pragma once
// A small MP3 for tests: a sine tone of a given length, encoded with LAME in stereo.

#include <string>

// Writes the tone at the sample rate given to path, or adds it to the file's end when append is
// set (two MP3 files joined); false when it cannot be encoded or written.
bool writeToneMp3(const std::string& path, double seconds, double frequency = 440.0, int rate = 44100, bool append = false);
