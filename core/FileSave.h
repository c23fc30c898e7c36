#pragma once
// Saving a file the program keeps from one run to the next (the material files) as a whole.
//
// Where it changes nothing else about the file, the new content goes to a temporary file beside
// it that is renamed over it once complete on disk, so a crash never leaves a half-written file
// under the real name. Where a new file in its place would not be the same file, it is written in
// place instead: one with more than one name (hard links), or whose owner or group the new file
// could not be given. A symbolic link stays a link: the file it leads to is saved, in its own
// folder, and a link to nothing gets its file made where it leads. Only the links WriteTarget.h
// follows are followed: behind any other link the file is left as it is. In place, the room
// for the new content is taken before the first byte changes, so a full disk or a file-size limit
// leaves the file as it was. The temporary is always a new file of a name no one can guess, and
// a save removes or renames nothing but the file it made.

#include <string>
#include <string_view>

// Writes bytes as the whole content of path; false, and the file as it was, when it cannot be
// written. A file whose mode allows no writing (read-only to its owner, root included) or that is
// not a regular file is left as it is. A new file is made with mode 0644 less the umask; a file
// that is replaced keeps its mode, owner and group. Temporaries of earlier saves of the file whose
// process has ended (killed while saving) and that are over a minute old are removed when they are
// regular files of the runner's own.
bool saveFile(const std::string& path, std::string_view bytes);
