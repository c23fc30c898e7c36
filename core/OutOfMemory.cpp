#include "core/OutOfMemory.h"

#include "core/Log.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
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
    if (terminating.exchange(true))
        std::_Exit(1);
    if (!uncaughtOutOfMemory()) {
        if (previousHandler)
            previousHandler();
        std::abort();
    }
    if (reserve != MAP_FAILED)
        munmap(reserve, kReserveBytes);
    reserve = MAP_FAILED;
    errorLog << outOfMemoryMessage() << std::endl;
    std::_Exit(1);  // not reached: the error log exits
}

}  // namespace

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
