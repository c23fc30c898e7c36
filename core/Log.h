#pragma once
// The two logs of the process.
//
// infoLog: progress lines. `infoLog << "Texture: " << name << std::endl;` writes the line to
// "log.txt" and to standard output; `std::ends` writes the buffered text without a line break.
// errorLog: the fatal convention. Text inserted without an end waits in the buffer; ending a
// message with `std::endl` prints "Critical Error" and the whole buffer, waits for one key when
// the process is in the foreground of the terminal on standard input, and exits with code 1
// through the ordinary exit path. It never returns, so callers write no error path after it.
// Both are static objects (see StaticOrder.h); "log.txt" is created or emptied before main runs.
// Each log is an output string stream: its buffer holds the line or message being built.

#include "core/DataFile.h"

#include <ostream>
#include <sstream>
#include <string>

using StreamManipulator = std::ostream& (*)(std::ostream&);

// The stream's buffer is the line being built (str() gives it).
class Log : public std::ostringstream {
public:
    // "log.txt" in the working directory, opened through createDataFile; when it cannot be opened
    // (a FIFO or anything else that is not a regular file included) it holds no descriptor and
    // only standard output gets the lines.
    OutputFile file;

    Log();  // opens (truncates) "log.txt" in the current working directory
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    template <typename T>
    Log& operator<<(const T& value)
    {
        static_cast<std::ostream&>(*this) << value;
        return *this;
    }
    Log& operator<<(StreamManipulator manipulator);  // endl ends a line, ends a fragment; others do nothing
};

// The stream's buffer is every text inserted so far, never emptied (str() gives it).
class ErrorLog : public std::ostringstream {
public:
    ErrorLog();   // errorLog itself notes that it is built
    ~ErrorLog();  // and that it is gone
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    template <typename T>
    ErrorLog& operator<<(const T& value)
    {
        static_cast<std::ostream&>(*this) << value;
        return *this;
    }
    ErrorLog& operator<<(StreamManipulator manipulator);  // endl is fatal and never returns
};

// Writes a string's characters to a stream and returns the stream.
std::ostream& streamString(std::ostream& stream, std::string text);

extern Log infoLog;
extern ErrorLog errorLog;

// Whether errorLog is built and not yet destroyed (static objects come and go around it).
bool errorLogAlive();

// How long the exit-time work of a fatal end may take: as long as it takes, or a few seconds
// counted from the key wait's end, after which the process ends with code 1 where it stands.
enum class ExitBound { None, FewSeconds };

// The fatal end of a message, shared by errorLog's endl: prints and exits with code 1.
[[noreturn]] void fatalEnd(const std::string& message, ExitBound bound = ExitBound::None);
