#pragma once
// Running out of memory where no reader of our own catches it (the tune's decoder, the frame loop,
// any allocation at all): the uncaught std::bad_alloc reaches std::terminate, whose handler ends
// the process with "Critical Error", the message and exit code 1, instead of SIGABRT. While the
// error log lives and the process is not exiting, it ends through the error log (the key wait,
// then the ordinary exit, which gets a few seconds before the process ends with 1 regardless).
// Before the error log is built, after it is gone, or once exit() has begun, it writes the two
// lines straight to standard output and ends at once.
// While a ReadingScope lives, the message names what is being read.
//
//     const ReadingScope reading(path);  // "Out of memory while reading snd.mp3"

#include <string>

// Installs the terminate handler; other uncaught exceptions still go to the previous handler.
void endOutOfMemoryThroughErrorLog();

// Ends the process as an uncaught std::bad_alloc does, for a library that reports it by a code.
[[noreturn]] void endOutOfMemory();

// Notes that the process is on its way out: exit() has begun or is about to be called.
void noteProcessExiting();

// Has exit() note that it has begun, whoever calls it (atexit). Called first in main, after every
// static object is built, so the note comes before any of their destructors runs.
void noteExitWhenItBegins();

// Names what the program reads while the scope lives; nested scopes name the innermost.
struct ReadingScope {
    const char* previous;  // what the enclosing scope named, or null

    explicit ReadingScope(const char* what);  // what must outlive the scope
    ~ReadingScope();
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
};

// "Out of memory", followed by " while reading " and what a ReadingScope names now.
std::string outOfMemoryMessage();
