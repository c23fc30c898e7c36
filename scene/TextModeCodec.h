#pragma once
// The newline translation of the Windows C runtime's text-mode files, for
// binary records that were written through it (material files). Writing turns every byte 0x0A
// into 0x0D 0x0A; reading turns every pair 0x0D 0x0A back into 0x0A and leaves every other byte,
// a lone 0x0D included, as it is. So any byte string survives the round trip unchanged.
// Files are read through DataFile.h and saved whole through FileSave.h.

#include "core/DataFile.h"
#include "core/WriteTarget.h"

#include <cstddef>
#include <string>
#include <string_view>

// Bytes as the C runtime stored them: each 0x0A preceded by 0x0D.
std::string encodeTextMode(std::string_view raw);

// Bytes as the C runtime read them back: each 0x0D 0x0A pair read as 0x0A.
std::string decodeTextMode(std::string_view stored);

// Reads a file through the translation, at most its first maxStoredBytes (a reader that ignores
// what follows its records needs no more): the decoded bytes, or why there are none (missing, or
// there but not a regular file or not readable).
DataFile readTextModeFile(const std::string& path, size_t maxStoredBytes);

// The same for the file a WriteTarget found, opened in the folder it looked at and never through a
// link: the very file a save would write. A target whose walk failed reads as its problem (a
// missing folder as missing).
DataFile readTextModeFile(const WriteTarget& target, size_t maxStoredBytes);

// Saves raw through the translation as the whole of path (saveFile); false, and the file as it
// was, when it cannot be written.
bool writeTextModeFile(const std::string& path, std::string_view raw);
