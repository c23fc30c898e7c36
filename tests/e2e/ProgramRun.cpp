/*
 * Builds a private run folder for each test from the build's run folder named by TARVEX_RUN_DIR,
 * starts the program there as a forked child whose standard output and error go to files in that
 * folder, and polls the child with waitpid until it ends. Callers construct a run, may set
 * inChild, call start, then use wait, running, findWindow or waitForLogLine; running stores the
 * exit code, so the child is reaped once. The destructor kills and reaps a child still running,
 * prints its captured standard error and removes the folder.
 */
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
// Last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path runDir()
{
    // An unset variable gives an empty path.
    const char* dir = std::getenv("TARVEX_RUN_DIR");
    return dir ? fs::path(dir) : fs::path();
}

}  // namespace

std::string commandOutput(const std::string& command)
{
    std::string out;
    // fgets stops at each newline, so the lines are joined back in order; if popen fails the
    // result is empty.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

ProgramRun::ProgramRun(const std::string& name)
{
    // The process id in the name keeps test processes running side by side apart, and remove_all
    // clears a folder left by an earlier process that had the same id.
    dir = fs::temp_directory_path() / ("tarvex-e2e-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(runDir())) {
        std::string leaf = entry.path().filename().string();
        if (leaf == "tarvex" || leaf == "log.txt" || leaf == "sync" || leaf == "snd.mp3")
            continue;
        // Large inputs the program only reads are linked; what it writes beside (kernel side files,
        // material files) is copied, so the build's own run folder stays as built.
        if (leaf == "textures" || leaf == "scenes")
            fs::create_directory_symlink(entry.path(), dir / leaf);
        else
            fs::copy(entry.path(), dir / leaf, fs::copy_options::recursive);
    }
}

ProgramRun::~ProgramRun()
{
    // The pid > 0 check keeps a run that was never started from calling kill(-1, ...), which
    // signals every process the user may signal; reaping leaves no zombie.
    if (pid > 0 && running()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (const std::string errors = standardError(); !errors.empty())
        std::cerr << "The program's standard error (" << dir.filename().string() << "):\n" << errors;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

fs::path ProgramRun::ownCopy(const std::string& leaf)
{
    const fs::path folder = dir / leaf;
    // Only a link is replaced, so a second call returns the copy already made.
    if (fs::is_symlink(folder)) {
        const fs::path target = fs::read_symlink(folder);
        fs::remove(folder);
        fs::copy(target, folder, fs::copy_options::recursive);
    }
    return folder;
}

void ProgramRun::start(const std::vector<std::pair<std::string, std::string>>& environment)
{
    const std::string program = (runDir() / "tarvex").string();
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();
    pid = fork();
    if (pid == 0) {
        // _exit rather than exit, so the forked copy of the test process runs no atexit handlers
        // or test framework teardown; 127 then shows up as exitCode.
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        for (const auto& [name, value] : environment) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
        fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        // This runs after the redirection, so closing descriptor 1 here closes stdout.txt, and
        // limits set here carry over into the program that execl starts.
        if (inChild)
            inChild();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

bool ProgramRun::running()
{
    // A child already reaped must not be waited on again.
    if (exitCode >= 0)
        return false;
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    // 0 means still running; an error (-1) is also treated as running.
    if (done != pid)
        return true;
    // A child killed by SIGKILL (9) gives 128 + 9 = 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

bool ProgramRun::wait(std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        // On timeout it returns false and leaves the child running.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::string ProgramRun::findWindow(const std::string& searchArgs, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    // Polling stops early once the program has ended; xdotool prints one window id per line, and
    // the first is returned.
    while (std::chrono::steady_clock::now() < end && running()) {
        std::string ids = commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " " +
                                        searchArgs + " 2>/dev/null");
        std::istringstream lines(ids);
        std::string first;
        if (lines >> first)
            return first;
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

bool ProgramRun::waitForLogLine(const std::string& line, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // The log is checked before running(), so a line written just before the program exits
        // still counts.
        for (const std::string& l : logLines())
            if (l == line)
                return true;
        if (!running())
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::vector<std::string> ProgramRun::logLines() const
{
    std::vector<std::string> lines;
    // A missing log gives an empty list.
    std::ifstream in(dir / "log.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ProgramRun::standardOutput() const
{
    std::ifstream in(dir / "stdout.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ProgramRun::standardError() const
{
    std::ifstream in(dir / "stderr.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool askWindowToClose(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    // std::stoul throws on text that is not a number.
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // XCloseDisplay flushes the output buffer, so the event is sent before this returns.
    XCloseDisplay(display);
    return true;
}

int xdotool(const std::string& args)
{
    // std::system returns a wait status rather than the plain exit code, but 0 still means
    // success.
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
}

void writeTrack(const fs::path& file, const std::vector<TrackKey>& keys)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    int32_t count = static_cast<int32_t>(keys.size());
    // Layout in host byte order: an int32 count, then 9 bytes per key (int32 row, float value, one
    // type byte); three keys take 4 + 27 = 31 bytes.
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const TrackKey& k : keys) {
        int32_t row = k.row;
        out.write(reinterpret_cast<const char*>(&row), 4);
        out.write(reinterpret_cast<const char*>(&k.value), 4);
        char type = static_cast<char>(k.type);
        out.write(&type, 1);
    }
}
