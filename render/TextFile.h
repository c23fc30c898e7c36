#pragma once
// Whole-file reading of the system's text sources (shaders, pass sources). Line ends come back as
// single '\n' characters whatever the file holds (CR LF pairs become LF), as the original
// platform's text mode delivered them.

#include <string>

// The whole content of path. A file that cannot be opened is fatal ("File <path> doesn't exist ")
// when report is set, and gives an empty string otherwise.
std::string readTextFile(const std::string& path, bool report);
