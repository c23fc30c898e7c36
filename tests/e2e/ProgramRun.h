#pragma once
// Runs the real program for whole-program tests: in a temporary run folder of its own holding
// copies of what it reads, on the X display the tests run on, driven with xdotool.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ProgramRun {
    std::filesystem::path dir;  // the program's working directory
    int pid = -1;
    int exitCode = -1;          // after wait: the exit code, or 128 + signal
    // Runs in the child just before the program starts, its output files set up: resource limits,
    // descriptors to close.
    std::function<void()> inChild;

    // Makes a fresh run folder named after the test with the built run folder's data (the program,
    // its log, the music and the timeline tracks left out: each test brings its own).
    explicit ProgramRun(const std::string& name);
    ~ProgramRun();  // ends a program still running and removes the folder

    // Turns a folder that the run folder links to the build's (textures/, scenes/) into a copy of
    // its own, so that a test can change files in it; returns its path.
    std::filesystem::path ownCopy(const std::string& leaf);

    // Starts build/run/tarvex in dir, standard output into dir/stdout.txt and standard error into
    // dir/stderr.txt (shown on the test's own standard error when the run is destroyed), with the
    // test's environment changed by name=value entries (an empty value removes the variable).
    void start(const std::vector<std::pair<std::string, std::string>>& environment = {});
    bool wait(std::chrono::milliseconds timeout);  // true once it has ended within the timeout
    bool running();

    // The first visible window of the program whose WM class or name matches, polled until the
    // timeout; empty when none appeared.
    std::string findWindow(const std::string& searchArgs, std::chrono::milliseconds timeout);
    // Waits until log.txt holds the line; false at the timeout or when the program ended first.
    bool waitForLogLine(const std::string& line, std::chrono::milliseconds timeout);

    std::vector<std::string> logLines() const;
    std::string standardOutput() const;
    std::string standardError() const;
};

// What a shell command printed on standard output.
std::string commandOutput(const std::string& command);

// Runs xdotool with the arguments; its exit status.
int xdotool(const std::string& args);

// Asks the window (an X window id in decimal) to close, as a window manager does for its close
// button (WM_DELETE_WINDOW); false when the display cannot be opened.
bool askWindowToClose(const std::string& window);

// Writes a track file: keys of (row, value, type).
struct TrackKey {
    int row;
    float value;
    int type;
};
void writeTrack(const std::filesystem::path& file, const std::vector<TrackKey>& keys);
