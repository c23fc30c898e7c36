#pragma once
// An X server of the test's own (Xvfb on the first free display), which the test can take away and
// whose keyboard focus no other test shares. While it lives, DISPLAY names it, for the test, the
// program and xdotool; the display before it is named again when it goes.

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

struct OwnXServer {
    pid_t pid = -1;
    std::string display;  // ":N"; empty when Xvfb did not start
    std::string testDisplay;
    bool hadDisplay = false;

    // Starts Xvfb with one screen of the given size and depth.
    explicit OwnXServer(const char* screen = "1280x720x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // Without -noreset the server resets whenever its last client leaves, and drops a client
            // (the next case's program) that connects meanwhile.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", screen,
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c = 0;
        std::string number;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (number.empty())
            return;
        display = ":" + number;
        const char* before = std::getenv("DISPLAY");
        hadDisplay = before != nullptr;
        testDisplay = before ? before : "";
        setenv("DISPLAY", display.c_str(), 1);
    }

    // Ends the server (the display is gone for whoever still uses it).
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    ~OwnXServer()
    {
        stop();
        if (display.empty())
            return;
        if (hadDisplay)
            setenv("DISPLAY", testDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
};
