// The real program under the test display: the launcher driven with xdotool, then the engine.

#include "JpegHeader.h"
#include "OwnXServer.h"
#include "ProgramRun.h"
#include "TestFiles.h"
#include "ToneMp3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The launcher shows no title bar; it is found by the program's WM class.
const char* const kLauncher = "--class Tarvex";
// The show's window keeps the window library's untitled name.
const char* const kShowWindow = "--name '^GLFW Window$'";

class ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        if (std::system("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        run = std::make_unique<ProgramRun>(testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Starts the program and runs xdotool with the arguments, each "%W" the launcher's window.
    void launchAndThen(std::string args, const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        run->start(environment);
        std::string dialog = run->findWindow(kLauncher, 60s);
        ASSERT_FALSE(dialog.empty()) << "the launcher did not appear; the program "
                                     << (run->running() ? "runs" : "ended with " + std::to_string(run->exitCode)) << "\n"
                                     << run->standardOutput() << run->standardError();
        for (size_t at = args.find("%W"); at != std::string::npos; at = args.find("%W"))
            args.replace(at, 2, dialog);
        ASSERT_EQ(xdotool(args), 0) << args;
    }

    // Starts the program and presses keys in its launcher.
    void launchWith(const std::string& keys, const std::vector<std::pair<std::string, std::string>>& environment = {})
    {
        launchAndThen("windowfocus --sync %W key " + keys, environment);
    }

    void addMusic(double seconds) { ASSERT_TRUE(writeToneMp3((run->dir / "snd.mp3").string(), seconds)); }

    std::unique_ptr<ProgramRun> run;
};

// The start-up lines, in order, that every engine start writes (others may come between them).
const std::vector<std::string> kStartLines = {
    "Initializing Tarvex Engine v.0.1",
    "Initializing GLFW",
    "Initializing GLEW",
    "OpenGL setup complete, using OpenGL version: ",
    "Initializing OpenCL",
    "OCL Platform",
    "Using ",
    "Initializing FBX SDK",
    "FBX SDK version ",
    "Initializing AntTweakBar",
    "Initializing GNU Rocket",
    "Initializing BASS",
    "Engine initialization complete",
};

// Index in lines of each expected line (prefix match), in order; -1 from the first one missing.
std::vector<int> positionsOf(const std::vector<std::string>& expected, const std::vector<std::string>& lines)
{
    std::vector<int> positions;
    size_t next = 0;
    for (const std::string& want : expected) {
        while (next < lines.size() && lines[next].rfind(want, 0) != 0)
            ++next;
        positions.push_back(next < lines.size() ? static_cast<int>(next++) : -1);
    }
    return positions;
}

}  // namespace

// Escape, "Exit" (Tab moves from "Launch" to it) and another X client destroying the launcher's
// window (`xdotool windowclose`, XDestroyWindow) all end the program at once.
TEST_F(ProgramTest, EscapeExitOrTheLauncherDestroyedByAnotherClientEndsWithZeroAndAnEmptyLog)
{
    const struct {
        const char* name;
        const char* xdotool;
    } ways[] = {
        {"Escape", "windowfocus --sync %W key Escape"},
        {"Exit", "windowfocus --sync %W key Tab Return"},
        {"windowclose", "windowclose %W"},
    };
    for (const auto& way : ways) {
        run = std::make_unique<ProgramRun>(std::string("launcher-") + way.name);
        ASSERT_NO_FATAL_FAILURE(launchAndThen(way.xdotool));
        ASSERT_TRUE(run->wait(10s)) << way.name << ": the program did not end";
        EXPECT_EQ(run->exitCode, 0) << way.name;
        EXPECT_TRUE(std::filesystem::exists(run->dir / "log.txt")) << "the log is made before the launcher opens";
        EXPECT_TRUE(run->logLines().empty()) << way.name;
        EXPECT_EQ(run->standardOutput(), "") << "no engine line, no window";
        EXPECT_EQ(run->standardError().find("(EE)"), std::string::npos) << "no sound output was opened";
    }
}

TEST_F(ProgramTest, EnterStartsTheEngineAndPartSevenEndsTheShowAtItsRow)
{
    addMusic(6.0);
    // Part one from the start, then 7 at row 32: 1.5 s into the music.
    writeTrack(run->dir / "sync/sync_Part.track", {{0, 1.0f, 0}, {32, 7.0f, 0}});
    ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
    ASSERT_TRUE(run->waitForLogLine("Engine initialization complete", 30s)) << run->standardOutput();
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run->wait(60s));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run->exitCode, 0) << run->standardOutput();
    // The music starts after the set-ups, so the show cannot end before 1.5 s of it have played.
    EXPECT_GE(seconds, 1.45);

    std::vector<std::string> lines = run->logLines();
    std::vector<int> positions = positionsOf(kStartLines, lines);
    for (size_t i = 0; i < kStartLines.size(); ++i)
        EXPECT_GE(positions[i], 0) << "missing or out of order: " << kStartLines[i];
    EXPECT_EQ(lines.front(), "Initializing Tarvex Engine v.0.1");
    int version = positions[3];  // the OpenGL version line
    ASSERT_GE(version, 0);
    EXPECT_TRUE(lines[static_cast<size_t>(version)] != "OpenGL setup complete, using OpenGL version: ");
    // What the log holds, standard output shows too.
    EXPECT_EQ(run->standardOutput().rfind("Initializing Tarvex Engine v.0.1\n", 0), 0u);
    // The sound output is closed at the end: OpenAL Soft has no device left to complain of.
    EXPECT_EQ(run->standardError().find("(EE)"), std::string::npos) << run->standardError();
}

// Material files behind a symbolic link or of two names are the same after a play: the link is
// still there, both names still lead to one file, and that file was written at the end.
TEST_F(ProgramTest, MaterialFilesBehindLinksAreStillLinksAfterAPlay)
{
    namespace fs = std::filesystem;
    addMusic(6.0);
    writeTrack(run->dir / "sync/sync_Part.track", {{0, 1.0f, 0}, {32, 7.0f, 0}});  // ends 1.5 s in
    const fs::path materials = run->dir / "materials";
    const fs::path store = run->dir / "store";
    fs::create_directories(store);
    // The first meshes part one loads; a run folder that has been played from holds their files.
    fs::remove(materials / "podloze.material");
    fs::remove(materials / "kartki1.material");
    testsupport::writeFile(store / "podloze.material", std::string(56, '\x01'));
    fs::create_symlink("../store/podloze.material", materials / "podloze.material");
    testsupport::writeFile(store / "kartki1.material", std::string(56, '\x01'));
    fs::create_hard_link(store / "kartki1.material", materials / "kartki1.material");
    const auto written = fs::file_time_type::clock::now() - 1h;
    fs::last_write_time(store / "podloze.material", written);
    fs::last_write_time(store / "kartki1.material", written);
    ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
    ASSERT_TRUE(run->wait(90s)) << run->standardOutput();
    EXPECT_EQ(run->exitCode, 0) << run->standardOutput();
    EXPECT_EQ(fs::read_symlink(materials / "podloze.material"), "../store/podloze.material");
    EXPECT_GT(fs::last_write_time(store / "podloze.material"), written);
    EXPECT_EQ(fs::hard_link_count(materials / "kartki1.material"), 2u);
    EXPECT_TRUE(fs::equivalent(materials / "kartki1.material", store / "kartki1.material"));
    EXPECT_GT(fs::last_write_time(store / "kartki1.material"), written);
    EXPECT_EQ(std::distance(fs::directory_iterator(store), fs::directory_iterator()), 2) << "no temporary left";
}

TEST_F(ProgramTest, MissingMusicEndsWithOneAfterInitializingBass)
{
    ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
    ASSERT_TRUE(run->wait(60s));
    EXPECT_EQ(run->exitCode, 1);
    std::vector<std::string> lines = run->logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Initializing BASS");
    EXPECT_NE(run->standardOutput().find("Initializing BASS\nCritical Error\nFailed to open tune: snd.mp3 (No such file or directory)\n"), std::string::npos)
        << run->standardOutput();
    // The output device was open when the error came: it is closed on this way out too.
    EXPECT_EQ(run->standardError().find("(EE)"), std::string::npos) << run->standardError();
}

// Escape, a close request (as a window manager's close button sends) and another X client
// destroying the show's window (`xdotool windowclose`, XDestroyWindow) each end the show with 0
// through the usual exit, which saves the material files.
TEST_F(ProgramTest, EscapeClosingOrDestroyingTheWindowEndsTheRunningShowWithZero)
{
    namespace fs = std::filesystem;
    for (const std::string end : {"Escape", "close", "windowclose"}) {
        SCOPED_TRACE(end);
        run = std::make_unique<ProgramRun>("end-" + end);
        addMusic(20.0);
        // Part one's first mesh, loaded by the set-ups, saves its material file at exit (a run
        // folder that has been played from holds one already).
        const fs::path material = run->dir / "materials/podloze.material";
        fs::remove(material);
        // No timeline at all: "Part" reads 0, nothing is drawn and only Escape or the window's end
        // ends the show.
        ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
        std::string window = run->findWindow(kShowWindow, 30s);
        ASSERT_FALSE(window.empty()) << run->standardOutput();
        ASSERT_TRUE(run->waitForLogLine("Engine initialization complete", 30s));
        // Both boxes were left checked: the full screen of the primary monitor, which no window manager
        // may move (without one, as here, the window library places it over everything itself).
        const std::string info = commandOutput("xwininfo -id " + window);
        EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << info;
        EXPECT_NE(info.find("Width: 1280"), std::string::npos) << info;
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(run->running()) << "the show runs on without a timeline";
        bool ended = false;
        if (end == "Escape") {
            ASSERT_EQ(xdotool("windowfocus --sync " + window + " keydown Escape"), 0);
            ended = run->wait(60s);  // the part set-ups run before the first frame polls the key
            xdotool("keyup Escape");
        } else if (end == "close") {
            ASSERT_TRUE(askWindowToClose(window));
            ended = run->wait(60s);
        } else {
            ASSERT_EQ(xdotool("windowclose " + window), 0);
            ended = run->wait(60s);
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(run->exitCode, 0) << run->standardOutput();
        EXPECT_EQ(run->standardError().find("(EE)"), std::string::npos) << run->standardError();
        EXPECT_EQ(run->standardError().find("X Error"), std::string::npos) << run->standardError();
        EXPECT_TRUE(fs::exists(material)) << "the material files were not saved at exit";
        // The loop itself writes nothing: the log ends with the set-ups' lines.
        const std::vector<std::string> lines = run->logLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Engine initialization complete"), lines.end());
    }
}

TEST_F(ProgramTest, WithoutAnAudioOutputTheStartEndsWithOne)
{
    addMusic(1.0);
    ASSERT_NO_FATAL_FAILURE(launchWith("Return", {{"ALSOFT_DRIVERS", "no-such-output"}}));
    ASSERT_TRUE(run->wait(60s));
    EXPECT_EQ(run->exitCode, 1);
    const std::vector<std::string> lines = run->logLines();
    ASSERT_FALSE(lines.empty()) << run->standardOutput();
    EXPECT_EQ(lines.back(), "Initializing BASS");
    EXPECT_NE(run->standardOutput().find("Initializing BASS\nCritical Error\nFailed to init BASS\n"), std::string::npos)
        << run->standardOutput();
}

TEST_F(ProgramTest, WithoutADisplayTheLauncherCannotOpenAndTheProgramEndsWithOne)
{
    run->start({{"DISPLAY", ""}});
    ASSERT_TRUE(run->wait(20s));
    EXPECT_EQ(run->exitCode, 1) << "a launcher that cannot be shown is a failure, not an Exit";
    EXPECT_TRUE(run->logLines().empty());
    EXPECT_EQ(run->standardOutput().rfind("Critical Error\n", 0), 0u) << run->standardOutput();
}

TEST_F(ProgramTest, FullscreenUncheckedGivesAWindowOfTheChosenSizeThatCannotBeResized)
{
    addMusic(20.0);
    // Tab from "Launch" to "Exit", the list and "Fullscreen"; space clears it; Enter launches.
    ASSERT_NO_FATAL_FAILURE(launchWith("Tab Tab Tab space Return"));
    std::string window = run->findWindow(kShowWindow, 30s);
    ASSERT_FALSE(window.empty()) << run->standardOutput();
    const std::string info = commandOutput("xwininfo -id " + window);
    EXPECT_NE(info.find("Width: 1280"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 720"), std::string::npos) << info;
    EXPECT_NE(info.find("Override Redirect State: no"), std::string::npos) << "a managed window: " << info;
    const std::string hints = commandOutput("xprop -id " + window + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 1280 by 720"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 1280 by 720"), std::string::npos) << hints;
    ASSERT_EQ(xdotool("windowfocus --sync " + window + " keydown Escape"), 0);
    bool ended = run->wait(60s);  // the part set-ups run before the first frame polls the key
    xdotool("keyup Escape");
    ASSERT_TRUE(ended);
    EXPECT_EQ(run->exitCode, 0);
}

// Damaged inputs read early at start-up (the "Part" and "curCam" tracks and the mask overlay's first
// frame, read by the shared set-up): each ends the start by itself with exit code 1 and a message
// naming the file, where it used to abort, fill memory or run a show that never ends.
TEST_F(ProgramTest, DamagedInputsEndTheStartWithOneNamingTheFile)
{
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<void(ProgramRun&)> damage;
        std::string message;
    } cases[] = {
        {"garbage-Part", [](ProgramRun& r) { testsupport::writeFile(r.dir / "sync/sync_Part.track", "Garbage, not a track\n"); },
         "Can't read track file: sync/sync_Part.track (key count 1651663175 needs 14864968579 bytes, the file holds 21)"},
        {"cut-curCam",
         [](ProgramRun& r) {
             writeTrack(r.dir / "sync/sync_curCam.track", {{0, 1.0f, 0}, {64, 2.0f, 0}, {128, 3.0f, 0}});
             fs::resize_file(r.dir / "sync/sync_curCam.track", 13);  // cut after its first key
         },
         "Can't read track file: sync/sync_curCam.track (key count 3 needs 31 bytes, the file holds 13)"},
        {"folder-texture",
         [](ProgramRun& r) {
             const fs::path mask = r.ownCopy("textures") / "overlays/mask0.jpg";
             fs::remove(mask);
             fs::create_directories(mask);
         },
         "Can't open texture image: textures/overlays/mask0.jpg (is a directory)"},
        {"oversized-jpeg",
         [](ProgramRun& r) {
             testsupport::writeFile(r.ownCopy("textures") / "overlays/mask0.jpg", testsupport::jpegDeclaring(65500, 65500));
         },
         "Can't use texture image: textures/overlays/mask0.jpg (65500x65500 pixels; the largest texture here is "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run = std::make_unique<ProgramRun>(c.name);
        addMusic(1.0);
        c.damage(*run);
        ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
        ASSERT_TRUE(run->wait(60s)) << run->standardOutput();
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_NE(run->standardOutput().find("Critical Error\n" + c.message), std::string::npos) << run->standardOutput();
        // No mesh was loaded, so none writes a material file on the way out.
        EXPECT_FALSE(fs::exists(run->dir / "materials/.material"));
    }
}

// A tune shorter than the timeline: once it has ended, the clock goes on with the wall clock, so
// the end row is still reached and the show ends by itself.
TEST_F(ProgramTest, ATuneShorterThanTheTimelineStillEndsTheShow)
{
    addMusic(1.0);
    writeTrack(run->dir / "sync/sync_Part.track", {{0, 0.0f, 0}, {64, 7.0f, 0}});  // 7 at 3 s: nothing drawn until then
    ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
    ASSERT_TRUE(run->waitForLogLine("Engine initialization complete", 30s)) << run->standardOutput();
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run->wait(60s)) << "the show did not end after its tune";
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run->exitCode, 0) << run->standardOutput();
    EXPECT_GE(seconds, 2.95);
}

// The show's X server going away ends the program by itself with 1 and a message naming the display.
TEST_F(ProgramTest, LosingTheDisplayEndsWithOneNamingIt)
{
    if (std::system("command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    OwnXServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    addMusic(20.0);
    ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
    const bool started = run->waitForLogLine("Engine initialization complete", 30s);
    server.stop();
    const bool ended = run->wait(60s);
    ASSERT_TRUE(started) << run->standardOutput();
    ASSERT_TRUE(ended);
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_NE(run->standardOutput().find("Critical Error\nLost the connection to the X display " + server.display + "\n"),
              std::string::npos)
        << run->standardOutput();
}

// The X server going away while the launcher shows ends the program as it does during the show.
TEST_F(ProgramTest, LosingTheDisplayInTheLauncherEndsWithOneNamingIt)
{
    if (std::system("command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    OwnXServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    run->start();
    const bool shown = !run->findWindow(kLauncher, 20s).empty();
    server.stop();
    const bool ended = run->wait(20s);
    ASSERT_TRUE(shown) << "the launcher did not appear";
    ASSERT_TRUE(ended);
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_EQ(run->standardOutput(), "Critical Error\nLost the connection to the X display " + server.display + "\n");
}

// A screen of 16 bits per pixel offers no mode to launch with: the launcher says why in the log (and
// in its list). Escape leaves it quietly with 0, as always; Enter, the README's recipe, launches
// nothing and ends with 1 and the reason.
TEST_F(ProgramTest, WithNoModeOf32BitsEscapeEndsWithZeroAndEnterEndsWithOneSayingWhy)
{
    if (std::system("command -v Xvfb >/dev/null") != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    OwnXServer server("1280x720x16");
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    const std::string why = "launcher: nothing can be launched: the display offers no mode of 32 bits per pixel or more "
                            "(its modes have 16 bits per pixel)";
    const struct {
        const char* keys;
        int exitCode;
        std::string output;  // the reason as an info line, then whatever the end adds
    } cases[] = {
        {"Escape", 0, why + "\n"},
        {"Return", 1, why + "\nCritical Error\n" + why + "\n"},
    };
    for (const auto& c : cases) {
        run = std::make_unique<ProgramRun>(std::string("no-mode-") + c.keys);
        ASSERT_NO_FATAL_FAILURE(launchWith(c.keys));
        ASSERT_TRUE(run->wait(20s)) << c.keys << ": the launcher did not end";
        EXPECT_EQ(run->exitCode, c.exitCode) << c.keys;
        EXPECT_EQ(run->logLines(), std::vector<std::string>{why}) << c.keys;
        EXPECT_EQ(run->standardOutput(), c.output) << c.keys;
    }
}

namespace {

// The address space the process uses now, in bytes.
[[maybe_unused]] size_t addressSpaceOf(int pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

// Memory that runs out where no reader of ours catches it, here while the tune is decoded, ends with
// "Critical Error", a message naming what was read and exit code 1, not with SIGABRT. The limit comes
// once the decoder is at work, at whatever the program then uses: a limit set from the start would
// fail wherever the machine's thread count puts it, PoCL's own threads included.
TEST_F(ProgramTest, RunningOutOfMemoryWhileTheTuneIsDecodedEndsWithOneNamingIt)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here leaves";
#else
    // An hour of tune, 640 MB once decoded: ten seconds of tone, repeated.
    const std::string mp3 = (run->dir / "snd.mp3").string();
    ASSERT_TRUE(writeToneMp3(mp3, 10.0));
    const std::string tone = testsupport::readFile(mp3);
    std::string hour;
    for (int i = 0; i < 360; ++i)
        hour += tone;
    testsupport::writeFile(mp3, hour);
    ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
    ASSERT_TRUE(run->waitForLogLine("Initializing BASS", 60s)) << run->standardOutput();
    // The decoded samples have grown past anything the output device's start takes: the decoder is
    // at work, and from here the address space may grow no further.
    const size_t before = addressSpaceOf(run->pid);
    size_t now = before;
    while (run->running() && now < before + (size_t{200} << 20)) {
        std::this_thread::sleep_for(1ms);
        now = addressSpaceOf(run->pid);
    }
    rlimit limit{};
    limit.rlim_cur = now;
    limit.rlim_max = now;
    ASSERT_EQ(prlimit(run->pid, RLIMIT_AS, &limit, nullptr), 0) << "the program ended before the limit came";
    ASSERT_TRUE(run->wait(60s));
    EXPECT_EQ(run->exitCode, 1) << run->standardOutput() << run->standardError();
    EXPECT_NE(run->standardOutput().find("Initializing BASS\nCritical Error\nOut of memory while reading snd.mp3\n"), std::string::npos)
        << run->standardOutput();
    const std::vector<std::string> lines = run->logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Initializing BASS");
#endif
}

// A file-size limit makes writes past it fail as on a full disk, never SIGXFSZ. From the start
// (`ulimit -f 1`), the log stops at the limit and the program ends by itself: PoCL, whose kernel
// cache is a folder of the run's own and empty, must write the first kernel's source into it, so
// that build fails and the start ends with exit code 1, more than 1 KiB of log after its beginning.
// Set during the show, the material files written at its end stay as they were, not cut at the
// limit.
TEST_F(ProgramTest, AFileSizeLimitStopsTheWritesWithoutASignalAndLeavesMaterialFilesWhole)
{
    namespace fs = std::filesystem;
    const auto limitFileSize = [](rlim_t bytes) {
        rlimit limit{};
        limit.rlim_cur = bytes;
        limit.rlim_max = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    // Nothing drawn, then 7 at row 64 (3 s): the show ends by itself, with no kernel to run.
    const std::vector<TrackKey> part = {{0, 0.0f, 0}, {64, 7.0f, 0}};

    run = std::make_unique<ProgramRun>("fsize-start");
    addMusic(5.0);
    writeTrack(run->dir / "sync/sync_Part.track", part);
    const fs::path emptyCache = run->dir / "pocl-cache";
    fs::create_directory(emptyCache);
    run->inChild = [&] { limitFileSize(1024); };
    ASSERT_NO_FATAL_FAILURE(launchWith("Return", {{"POCL_CACHE_DIR", emptyCache.string()}}));
    ASSERT_TRUE(run->wait(60s));
    EXPECT_EQ(run->exitCode, 1) << (run->exitCode > 128 ? "ended by a signal" : "the first kernel build did not fail");
    const std::string log = testsupport::readFile(run->dir / "log.txt");
    EXPECT_EQ(log.size(), 1024u);
    EXPECT_EQ(log.rfind("Initializing Tarvex Engine v.0.1\nInitializing GLFW\n", 0), 0u) << log;

    run = std::make_unique<ProgramRun>("fsize-show");
    addMusic(5.0);
    writeTrack(run->dir / "sync/sync_Part.track", part);
    // A material record of 14 floats of 2.0: no byte the text mode would translate.
    std::string tuned;
    for (int i = 0; i < 14; ++i)
        tuned += std::string("\0\0\0\x40", 4);
    const fs::path material = run->dir / "materials/kartki1.material";
    testsupport::writeFile(material, tuned);
    ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
    // The last set-up's last line: every mesh is loaded, and the show plays on for 3 s.
    ASSERT_TRUE(run->waitForLogLine("Texture: spark loaded successfully", 60s)) << run->standardOutput();
    rlimit limit{};
    limit.rlim_cur = 48;
    limit.rlim_max = 48;
    ASSERT_EQ(prlimit(run->pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_TRUE(run->wait(60s));
    EXPECT_EQ(run->exitCode, 0) << "ended by signal " << run->exitCode - 128;
    EXPECT_EQ(testsupport::readFile(material), tuned);
    for (const fs::directory_entry& entry : fs::directory_iterator(run->dir / "materials"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// Started with standard output closed (and the others), the program opens /dev/null in their place
// before "log.txt", so the log does not get descriptor 1 and each line is in it once.
TEST_F(ProgramTest, WithStandardDescriptorsClosedEachLogLineIsWrittenOnce)
{
    // Without a tune the start ends after "Initializing BASS", every engine line before it written.
    const char* const once[] = {"Initializing Tarvex Engine v.0.1", "Initializing GLFW", "Initializing GLEW",
                                "Initializing OpenCL", "Initializing FBX SDK", "Initializing AntTweakBar",
                                "Initializing GNU Rocket", "Initializing BASS"};
    for (const std::vector<int>& closed : std::vector<std::vector<int>>{{1}, {1, 2}, {0, 1, 2}}) {
        std::string name = "closed";
        for (int fd : closed)
            name += "-" + std::to_string(fd);
        SCOPED_TRACE(name);
        run = std::make_unique<ProgramRun>(name);
        run->inChild = [closed] {
            for (int fd : closed)
                close(fd);
        };
        ASSERT_NO_FATAL_FAILURE(launchWith("Return"));
        ASSERT_TRUE(run->wait(60s));
        EXPECT_EQ(run->exitCode, 1);
        const std::vector<std::string> lines = run->logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Initializing BASS");
        for (const char* line : once)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
}
