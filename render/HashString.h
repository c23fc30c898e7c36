#pragma once
// The string hash that keys per-mesh uniform values and names the hash side file of a kernel
// source: SuperFastHash of the string's bytes (no terminator), seeded with the byte length.
// A tail byte enters sign-extended, as the reference code reads it through a signed char.

#include <cstdint>
#include <string>

// Hash of the bytes of text; 0 for the empty string.
uint32_t hashString(std::string text);
