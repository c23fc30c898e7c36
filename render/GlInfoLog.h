#pragma once
// The GL compiler's and linker's messages as strings, for the log and the fatal reports.

#include <string>

// The info log of a shader object (empty when it has none).
std::string shaderInfoLog(unsigned int shader);

// The info log of a program object (empty when it has none).
std::string programInfoLog(unsigned int program);
