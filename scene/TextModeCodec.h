#pragma once
// The newline translation of the Windows C runtime's text-mode files, for
// binary records that were written through it (material files). Writing turns every byte 0x0A
// into 0x0D 0x0A; reading turns every pair 0x0D 0x0A back into 0x0A and leaves every other byte,
// a lone 0x0D included, as it is. So any byte string survives the round trip unchanged.
// Writing goes to a temporary file beside the target that is renamed over it once complete, so a
// crash or a full disk never leaves a half-written file under the real name.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Bytes as the C runtime stored them: each 0x0A preceded by 0x0D.
std::string encodeTextMode(std::string_view raw);

// Bytes as the C runtime read them back: each 0x0D 0x0A pair read as 0x0A.
std::string decodeTextMode(std::string_view stored);

// Reads a file through the translation, at most its first maxStoredBytes (a reader that ignores
// what follows its records needs no more); none when it cannot be opened or is not a regular file.
std::optional<std::string> readTextModeFile(const std::string& path, size_t maxStoredBytes);

// Writes raw through the translation to path, replacing any earlier file only once the new one is
// complete on disk, with the earlier file's mode; false (and the earlier file untouched) when it
// cannot be written: a file whose mode allows no writing (read-only to its owner, root included)
// or that is not a regular file is left as it is. Temporaries of earlier saves of path whose
// process has ended (killed while saving) and that are over a minute old are removed.
bool writeTextModeFile(const std::string& path, std::string_view raw);
