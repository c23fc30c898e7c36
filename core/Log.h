#pragma once
// The two logs of the process.
//
// infoLog: progress lines. `infoLog << "Texture: " << name << std::endl;` writes the line to
// "log.txt" and to standard output; `std::ends` writes the buffered text without a line break.
// errorLog: the fatal convention. Text inserted without an end waits in the buffer; ending a
// message with `std::endl` prints "Critical Error" and the whole buffer, waits for one key when
// standard input is a terminal, and exits with code 1 through the ordinary exit path. It never
// returns, so callers write no error path after it.
// Both are static objects (see StaticOrder.h); "log.txt" is created or emptied before main runs.

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

using StreamManipulator = std::ostream& (*)(std::ostream&);

class Log : public std::ostringstream {
public:
    std::ofstream file;  // "log.txt" in the working directory; a failed open drops file writes silently

    Log();  // opens (truncates) "log.txt" in the current working directory

    template <typename T>
    Log& operator<<(const T& value)
    {
        static_cast<std::ostringstream&>(*this) << value;
        return *this;
    }
    Log& operator<<(StreamManipulator manipulator);  // endl ends a line, ends a fragment; others do nothing
};

class ErrorLog : public std::ostringstream {
public:
    template <typename T>
    ErrorLog& operator<<(const T& value)
    {
        static_cast<std::ostringstream&>(*this) << value;
        return *this;
    }
    ErrorLog& operator<<(StreamManipulator manipulator);  // endl is fatal and never returns
};

// Writes a string's characters to a stream and returns the stream.
std::ostream& streamString(std::ostream& stream, std::string text);

extern Log infoLog;
extern ErrorLog errorLog;

// The fatal end of a message, shared by errorLog's endl: prints and exits with code 1.
[[noreturn]] void fatalEnd(const std::string& message);
