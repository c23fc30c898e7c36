#pragma once
// The GL debug messages collected so far, written to the info log.

#include <string>
#include <vector>

// Writes up to 40 pending GL debug messages to the info log (and removes them from the GL's
// log), one line each: source, type, identifier and severity, each followed by a space, then the
// text. Does nothing where the GL offers no debug-message log.
void dumpGlDebugLog();

// The log lines for n fetched messages: each text starts in `text` at the sum of the lengths of
// the messages before it (each length counts the message's terminating zero).
std::vector<std::string> glDebugLogLines(int count, const unsigned int* sources, const unsigned int* types,
                                         const unsigned int* ids, const unsigned int* severities,
                                         const int* lengths, const char* text, int textSize);
