// The fatal path's key wait on a real terminal: a pseudo-terminal that is the controlling terminal
// of a session of the test's own, with the fatal error raised in its foreground or in a background
// process group.

#include "core/Console.h"
#include "core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// How a job on the terminal ended, besides its exit code.
constexpr int kStopped = 101;       // stopped by a signal (SIGTTOU, SIGTTIN) rather than ended
constexpr int kStillWaiting = 103;  // had not ended when the time was up

// Opens a pseudo-terminal, makes it the controlling terminal of a new session and runs a fatal error
// in a job there with standard input on the terminal, in the foreground or in a background group;
// typed is put on the terminal at once. Gives the job's exit code, kStopped or kStillWaiting.
int fatalErrorOnATerminal(bool foreground, const std::string& typed, std::chrono::milliseconds limit)
{
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0)
        return -1;
    const pid_t leader = fork();
    if (leader == 0) {
        close(master);
        if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0)
            _exit(104);
        const pid_t job = fork();
        if (job == 0) {
            if (!foreground)
                setpgid(0, 0);
            // A shell's job control leaves these at their defaults: a background job is stopped.
            std::signal(SIGTTOU, SIG_DFL);
            std::signal(SIGTTIN, SIG_DFL);
            dup2(terminal, STDIN_FILENO);
            const int nowhere = open("/dev/null", O_WRONLY);
            dup2(nowhere, STDOUT_FILENO);
            errorLog << "on a terminal" << std::endl;
            _exit(105);
        }
        if (!foreground)
            setpgid(job, job);
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(job, &status, WUNTRACED | WNOHANG) == job) {
                if (WIFSTOPPED(status)) {
                    kill(job, SIGKILL);
                    waitpid(job, nullptr, 0);
                    _exit(kStopped);
                }
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 106);
            }
            std::this_thread::sleep_for(5ms);
        }
        kill(job, SIGKILL);
        waitpid(job, nullptr, 0);
        _exit(kStillWaiting);
    }
    close(terminal);
    if (!typed.empty() && write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
        return -2;
    int status = 0;
    waitpid(leader, &status, 0);
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

}  // namespace

TEST(Console, AKeyIsAwaitedOnlyFromTheTerminalsForegroundGroup)
{
    struct Case {
        bool terminal;
        int foregroundGroup, ownGroup;
        bool waits;
    };
    const Case cases[] = {
        {true, 4242, 4242, true},   // the foreground job of an interactive shell
        {true, 4242, 4300, false},  // started with '&': waiting would stop it
        {true, -1, 4300, false},    // a terminal that is not the process's controlling one
        {false, 4242, 4242, false}, // input from a file or a pipe
    };
    for (const Case& c : cases)
        EXPECT_EQ(mayWaitForKey(c.terminal, c.foregroundGroup, c.ownGroup), c.waits)
            << c.terminal << " " << c.foregroundGroup << " " << c.ownGroup;
}

TEST(Console, AFatalErrorInABackgroundJobEndsWithOneInsteadOfStopping)
{
    struct Case {
        const char* what;
        bool foreground;
        const char* typed;
        std::chrono::milliseconds limit;
        int ends;
    };
    const Case cases[] = {
        {"background job", false, "", 10s, 1},
        {"foreground, a key typed", true, "x\n", 10s, 1},
        {"foreground, no key", true, "", 500ms, kStillWaiting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatalErrorOnATerminal(c.foreground, c.typed, c.limit), c.ends) << c.what;
}
