#include "core/OutOfMemory.h"

#include <gtest/gtest.h>

#include "FolderTest.h"
#include "LittleMemory.h"
#include "TestFiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

using OutOfMemoryTest = testsupport::FolderTest;

// Where the blocks of a filled memory are kept, so that no allocation of them is left out.
struct Block {
    Block* next;
    char bytes[56];
};
Block* kept = nullptr;

// Takes every small block the address space still has, so that nothing is left for the way out.
[[maybe_unused]] void fillMemory()
{
    testsupport::leaveLittleMemory(0);
    try {
        for (;;)
            kept = new Block{kept, {}};
    } catch (const std::bad_alloc&) {
    }
}

// What an uncaught exception comes to: std::terminate with the exception current, nothing unwound.
template <typename Exception>
[[noreturn]] void throwUncaught(const Exception& exception)
{
    try {
        throw exception;
    } catch (...) {
        std::terminate();
    }
}

}  // namespace

// An uncaught std::bad_alloc ends through the error log, naming what the innermost live scope reads,
// even when memory is so full that the message itself could not be allocated; anything else
// uncaught still aborts.
TEST_F(OutOfMemoryTest, AnUncaughtBadAllocEndsWithCriticalErrorNamingWhatIsRead)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    const struct {
        const char* name;
        std::function<void()> fail;
        std::string printed;  // on standard output; empty for an abort
    } cases[] = {
        {"inside nested scopes",
         [] {
             const ReadingScope outer("snd.mp3");
             { const ReadingScope done("sync/sync_Part.track"); }
             fillMemory();
             throwUncaught(std::bad_alloc());
         },
         "Critical Error\nOut of memory while reading snd.mp3\n"},
        {"outside any scope",
         [] {
             { const ReadingScope done("snd.mp3"); }
             fillMemory();
             throwUncaught(std::bad_alloc());
         },
         "Critical Error\nOut of memory\n"},
        {"another exception", [] { throwUncaught(std::runtime_error("not memory")); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = (dir / "stdout.txt").string();
        const auto failUncaught = [&] {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            endOutOfMemoryThroughErrorLog();
            c.fail();
        };
        if (c.printed.empty()) {
            EXPECT_EXIT(failUncaught(), testing::KilledBySignal(SIGABRT), "not memory");
        } else {
            EXPECT_EXIT(failUncaught(), testing::ExitedWithCode(1), "");
            EXPECT_EQ(testsupport::readFile(out), c.printed);
        }
    }
#endif
}
