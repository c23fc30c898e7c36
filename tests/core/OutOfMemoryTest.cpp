#include "core/OutOfMemory.h"

#include <gtest/gtest.h>

#include "FolderTest.h"
#include "LittleMemory.h"
#include "TestFiles.h"
#include "ToneMp3.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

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

// How the helper program ended and what it printed.
struct HelperRun {
    bool ended = false;  // within the time the test waits
    int status = 0;      // as waitpid gives it
    std::string printed;
};

// Runs out_of_memory_helper in the current folder with TARVEX_OOM_CASE set to the case, standard
// input from /dev/null, standard output into a file and SIGALRM ignored and blocked; waits a
// minute at most for it to end.
HelperRun runHelper(const char* oomCase)
{
    HelperRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("printed.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0)
            _exit(9);
        setenv("TARVEX_OOM_CASE", oomCase, 1);
        // Whoever starts the program may leave the alarm signal ignored and blocked in every thread.
        std::signal(SIGALRM, SIG_IGN);
        sigset_t alarmSignal;
        sigemptyset(&alarmSignal);
        sigaddset(&alarmSignal, SIGALRM);
        sigprocmask(SIG_BLOCK, &alarmSignal, nullptr);
        execl(OUT_OF_MEMORY_HELPER, OUT_OF_MEMORY_HELPER, static_cast<char*>(nullptr));
        _exit(9);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!run.ended && std::chrono::steady_clock::now() < until) {
        run.ended = waitpid(pid, &run.status, WNOHANG) == pid;
        if (!run.ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    run.printed = testsupport::readFile("printed.txt");
    return run;
}

}  // namespace

// Wherever memory runs out, the process ends with "Critical Error", the message on standard output
// and exit code 1: before the error log is built and after it is gone, written straight out; during
// exit, never through the error log's own exit; through the error log while it serves, and then
// within a few seconds even when the exit-time work waits for ever on a lock another thread holds.
// The decoder's own report of running out of memory ends the start the same way, naming the file.
TEST_F(OutOfMemoryTest, RunningOutOfMemoryEndsWithCriticalErrorAndOneBeforeDuringAndAfterTheLogsLife)
{
    ASSERT_TRUE(writeToneMp3("snd.mp3", 1.0));
    const std::string plain = "Critical Error\nOut of memory\n";
    const std::string reading = "Critical Error\nOut of memory while reading snd.mp3\n";
    const struct {
        const char* name;  // the helper's case
        std::string printed;
    } cases[] = {
        {"construction", plain},
        {"destruction", plain},
        {"after-fatal", "Critical Error\nFailed to open tune\n" + plain},
        {"exit-elsewhere", plain},
        {"main", reading},
        {"stuck-exit", plain},
        {"decoder", reading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HelperRun run = runHelper(c.name);
        ASSERT_TRUE(run.ended) << "still running after a minute";
        EXPECT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        EXPECT_EQ(run.printed, c.printed);
    }
}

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
