#include "core/OutOfMemory.h"

#include "core/Log.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

const char* readingNow = nullptr;

std::terminate_handler previousHandler = nullptr;

// Address space held back from the start and given up when memory has run out, so that the error
// log's way out (the message, the exit-time destructors writing the material files) still gets
// the little it allocates when an address-space limit left nothing.
constexpr size_t kReserveBytes = size_t{16} << 20;
void* reserve = MAP_FAILED;

std::atomic<bool> terminating{false};

// Set once exit() has begun (or is about to be called): the error log's way out, which ends in
// exit(), cannot be taken again from inside it.
std::atomic<bool> exiting{false};

// Writes the text to standard output with write(2) alone: no stream, no allocation.
void writeStraight(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

bool uncaughtOutOfMemory()
{
    const std::exception_ptr uncaught = std::current_exception();
    if (!uncaught)
        return false;
    try {
        std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

[[noreturn]] void onTerminate()
{
    // A second failure on the way out (the exit-time destructors) ends at once with the same code.
    if (terminating.load())
        std::_Exit(1);
    if (!uncaughtOutOfMemory()) {
        if (previousHandler)
            previousHandler();
        std::abort();
    }
    endOutOfMemory();
}

}  // namespace

void endOutOfMemory()
{
    if (terminating.exchange(true))
        std::_Exit(1);
    if (reserve != MAP_FAILED)
        munmap(reserve, kReserveBytes);
    reserve = MAP_FAILED;
    if (!errorLogAlive() || exiting.load()) {
        // The error log is not there to use, or its exit() would be called from inside exit():
        // the report goes out as it is, and the process ends here.
        std::signal(SIGPIPE, SIG_IGN);
        writeStraight("Critical Error\nOut of memory");
        if (readingNow) {
            writeStraight(" while reading ");
            writeStraight(readingNow);
        }
        writeStraight("\n");
        ::_exit(1);
    }
    // What the error log holds unended comes first, as with any fatal message.
    fatalEnd(errorLog.str() + outOfMemoryMessage(), ExitBound::FewSeconds);
}

void noteProcessExiting()
{
    exiting.store(true);
}

void noteExitWhenItBegins()
{
    std::atexit(noteProcessExiting);
}

void endOutOfMemoryThroughErrorLog()
{
    if (std::get_terminate() == onTerminate)
        return;
    // Reserved, not touched: it counts against an address-space limit and costs no memory.
    if (reserve == MAP_FAILED)
        reserve = mmap(nullptr, kReserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    previousHandler = std::set_terminate(onTerminate);
}

ReadingScope::ReadingScope(const char* what) : previous(readingNow)
{
    readingNow = what;
}

ReadingScope::~ReadingScope()
{
    readingNow = previous;
}

std::string outOfMemoryMessage()
{
    std::string message = "Out of memory";
    if (readingNow)
        message += std::string(" while reading ") + readingNow;
    return message;
}
