#pragma once
// Running out of memory where no reader of our own catches it (the tune's decoder, the frame loop,
// any allocation at all): the uncaught std::bad_alloc reaches std::terminate, whose handler ends
// the process through the error log, "Critical Error" and exit code 1, instead of SIGABRT.
// While a ReadingScope lives, the message names what is being read.
//
//     const ReadingScope reading(path);  // "Out of memory while reading snd.mp3"

#include <string>

// Installs the terminate handler; other uncaught exceptions still go to the previous handler.
void endOutOfMemoryThroughErrorLog();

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
