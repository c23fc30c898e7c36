#pragma once
// Writing the generator's output files: whole files at once, folders made on the way.
// Failures are reported by the return value; the generator's main turns them into its exit code.

#include <string>
#include <vector>

// Writes bytes to path, creating the file's folders; false when any step fails.
bool writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes);

// Creates a folder and its parents; false when it does not exist afterwards.
bool makeFolders(const std::string& path);

// Prints "content: <message>" on standard error and returns false, for one-line failure paths.
bool reportFailure(const std::string& message);
