#pragma once
// Whole-file reading of the system's text sources (shaders, pass sources). Line ends come back as
// single '\n' characters whatever the file holds (CR LF pairs become LF), as the Windows C
// runtime's text mode delivers them.

#include <cstddef>
#include <string>
#include <string_view>

// The largest source file read; far beyond any shader or kernel.
constexpr size_t kMaxTextFileBytes = 16u * 1024u * 1024u;

// The whole content of path. A missing file is fatal ("File <path> doesn't exist ") when report is
// set and gives an empty string otherwise; a file that is there but cannot be read (a directory,
// too large) is fatal either way, with the reason after that text.
std::string readTextFile(const std::string& path, bool report);

// Bytes as text mode reads them: each CR LF pair becomes LF; every other byte stays.
std::string textFromFileBytes(std::string_view bytes);
