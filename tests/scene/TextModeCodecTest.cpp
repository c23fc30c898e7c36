#include "scene/TextModeCodec.h"

#include "SceneTestSupport.h"
#include "TestUser.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <ctime>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

using scenetest::SceneTest;
namespace fs = std::filesystem;

namespace {

// Dates the file (a link itself, not followed) back by the given time, as if written that long ago.
void ageFile(const fs::path& file, std::chrono::seconds age)
{
    const timespec when{::time(nullptr) - age.count(), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

TEST(TextModeCodec, TranslatesLineFeedsBothWays)
{
    const struct {
        std::string raw;
        std::string stored;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\n", "\r\n"},
        {"a\nb\n\n", "a\r\nb\r\n\r\n"},
        {"\r", "\r"},          // a lone CR stays
        {"\r\n", "\r\r\n"},    // a CR before an LF survives the round trip
        {std::string("\0\n\0", 3), std::string("\0\r\n\0", 4)},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(encodeTextMode(test.raw), test.stored);
        EXPECT_EQ(decodeTextMode(test.stored), test.raw);
    }
    // On reading only the pair is special: a CR at the end, or before another CR, is kept.
    EXPECT_EQ(decodeTextMode("x\r"), "x\r");
    EXPECT_EQ(decodeTextMode("\r\r"), "\r\r");
    EXPECT_EQ(decodeTextMode("\n"), "\n");
}

TEST(TextModeCodec, EveryByteValueSurvivesTheRoundTrip)
{
    std::string raw;
    for (int i = 0; i < 512; ++i)
        raw.push_back(static_cast<char>(i * 37 % 256));
    EXPECT_EQ(decodeTextMode(encodeTextMode(raw)), raw);
}

TEST_F(SceneTest, FileWrittenAndReadBack)
{
    const std::string raw = std::string("\x0a\x00\x0d\x0a\xff", 5);
    ASSERT_TRUE(writeTextModeFile("f.bin", raw));
    EXPECT_EQ(scenetest::readFile("f.bin"), std::string("\x0d\x0a\x00\x0d\x0d\x0a\xff", 7));
    EXPECT_EQ(readTextModeFile("f.bin", 100).bytes, raw);
    EXPECT_EQ(readTextModeFile("f.bin", 3).bytes, std::string("\x0a\x00", 2)) << "only the start is read";
    EXPECT_TRUE(readTextModeFile("missing.bin", 100).missing);
    // Nothing but the file itself is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);  // and log.txt
}

// The file a save would write is read where the look at its path found it: a link put in its
// place after the look is not followed (that could read another user's file into the values the
// save then writes out), and a folder that is not there reads as missing.
TEST_F(SceneTest, ReadingAFoundFileNeverFollowsALinkPutThereSince)
{
    ASSERT_TRUE(writeTextModeFile("m.material", "mine\n"));
    ASSERT_TRUE(writeTextModeFile("other", "not to be read"));
    const WriteTarget found = findWriteTarget("m.material");
    ASSERT_TRUE(found.problem.empty()) << found.problem;
    EXPECT_EQ(readTextModeFile(found, 100).bytes, "mine\n");

    ASSERT_EQ(::unlink("m.material"), 0);
    ASSERT_EQ(::symlink("other", "m.material"), 0);
    const DataFile swapped = readTextModeFile(found, 100);
    EXPECT_FALSE(swapped.missing);
    EXPECT_EQ(swapped.problem, std::strerror(ELOOP));
    EXPECT_EQ(swapped.bytes, "");

    const DataFile noFolder = readTextModeFile(findWriteTarget("none/m.material"), 100);
    EXPECT_TRUE(noFolder.missing) << noFolder.problem;
}

TEST_F(SceneTest, UnwritableFileIsSkippedAndLeavesNoTrace)
{
    EXPECT_FALSE(writeTextModeFile("no-such-dir/f.bin", "abc"));
    EXPECT_FALSE(fs::exists("no-such-dir"));
}

TEST_F(SceneTest, CrashWhileWritingLeavesTheEarlierFileWhole)
{
    const std::string before(300, 'a');
    scenetest::writeFile("f.bin", before);
    // The child may write only 100 bytes to any file: the kernel stops it with SIGXFSZ in the
    // middle of the write, as a crash or a full disk would.
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = 100;
            limit.rlim_max = 100;
            setrlimit(RLIMIT_FSIZE, &limit);
            writeTextModeFile("f.bin", std::string(4000, 'b'));
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(scenetest::readFile("f.bin"), before);
    // A minute later the next save replaces the file in full and removes the temporary the crash
    // left behind.
    for (const auto& entry : fs::directory_iterator("."))
        ageFile(entry.path(), std::chrono::minutes(2));
    ASSERT_TRUE(writeTextModeFile("f.bin", "after"));
    EXPECT_EQ(scenetest::readFile("f.bin"), "after");
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("f.bin.tmp"), std::string::npos) << entry.path();
}

// A file of two names is written in place. The room for the new content is taken first, so a
// file-size limit (as a full disk) refuses the save before any byte changes.
TEST_F(SceneTest, AnInPlaceSaveTheDiskCannotTakeLeavesTheFileAsItWas)
{
    const std::string before(300, 'a');
    scenetest::writeFile("f.bin", before);
    fs::create_hard_link("f.bin", "g.bin");
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        limit.rlim_cur = 1000;
        limit.rlim_max = 1000;
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        const bool saved = setrlimit(RLIMIT_FSIZE, &limit) == 0 && writeTextModeFile("f.bin", std::string(4000, 'b'));
        std::_Exit(saved ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(scenetest::readFile("f.bin"), before);
    EXPECT_EQ(fs::hard_link_count("f.bin"), 2u);
    // Within the limit the same save goes through, shorter or longer than before.
    for (const std::string& content : {std::string(20, 'c'), std::string(900, 'd')}) {
        ASSERT_TRUE(writeTextModeFile("f.bin", content));
        EXPECT_EQ(scenetest::readFile("g.bin"), content);
    }
}

// A temporary goes only when its process has ended and it is over a minute old: a process that
// cannot be seen may run in another PID namespace sharing the folder, and its save takes
// milliseconds. And only when it is what a save makes, a regular file of the runner's own with one
// name: never a link, a FIFO, a second name of another file or another user's file, which someone
// who may write in the folder could have put under such a name.
TEST_F(SceneTest, ASaveRemovesOnlyOldTemporariesOfEndedProcesses)
{
    // Two processes that have ended.
    std::string deadPids[2];
    for (std::string& dead : deadPids) {
        const pid_t ended = fork();
        if (ended == 0)
            std::_Exit(0);
        ASSERT_GT(ended, 0);
        waitpid(ended, nullptr, 0);
        dead = std::to_string(ended);
    }
    const std::string& dead = deadPids[0];
    const std::string alive = std::to_string(getppid());
    scenetest::writeFile("elsewhere", "not a temporary");
    const auto file = [](const std::string& leaf) { scenetest::writeFile(leaf, "left"); };
    const struct {
        std::string leaf;
        int ageSeconds;
        bool kept;
        void (*make)(const std::string& leaf);
    } cases[] = {
        {"f.bin.tmp" + dead, 61, false, file},
        {"f.bin.tmp" + dead + "-0k3x9z", 61, false, file},
        {"f.bin.tmp" + deadPids[1], 50, true, file},  // perhaps a save in progress in another PID namespace
        {"f.bin.tmp" + alive, 3600, true, file},  // another process saving the same file now
        {"f.bin.tmp" + dead + "x", 3600, true, file},
        {"f.bin.tmp" + dead + "-", 3600, true, file},
        {"f.bin.tmp", 3600, true, file},
        {"g.bin.tmp" + dead, 3600, true, file},  // another file's: its own next save removes it
        {"f.bin.tmp" + dead + "-link", 3600, true, [](const std::string& leaf) { fs::create_symlink("elsewhere", leaf); }},
        {"f.bin.tmp" + dead + "-fifo", 3600, true, [](const std::string& leaf) { ASSERT_EQ(mkfifo(leaf.c_str(), 0644), 0); }},
        {"f.bin.tmp" + dead + "-hard", 3600, true, [](const std::string& leaf) { fs::create_hard_link("elsewhere", leaf); }},
    };
    for (const auto& c : cases) {
        c.make(c.leaf);
        ageFile(c.leaf, std::chrono::seconds(c.ageSeconds));
    }
    // Another user's file, which only root can give away.
    const std::string othersLeaf = "f.bin.tmp" + dead + "-other";
    if (geteuid() == 0) {
        file(othersLeaf);
        ASSERT_EQ(chown(othersLeaf.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
        ageFile(othersLeaf, std::chrono::hours(1));
    }
    ASSERT_TRUE(writeTextModeFile("f.bin", "saved"));
    for (const auto& c : cases)
        EXPECT_EQ(fs::symlink_status(c.leaf).type() != fs::file_type::not_found, c.kept) << c.leaf;
    EXPECT_EQ(scenetest::readFile("f.bin"), "saved");
    EXPECT_EQ(scenetest::readFile("elsewhere"), "not a temporary");
    if (geteuid() != 0)
        GTEST_SKIP() << "not run: another user's file under a temporary's name (needs root)";
    EXPECT_TRUE(fs::exists(othersLeaf));
}

// A file whose mode allows no writing is left as it is, also when the saver is root (whom the
// kernel lets write anything); a file that is replaced keeps its mode, whatever the umask.
TEST_F(SceneTest, ASaveKeepsReadOnlyFilesAndTheModeOfTheFileItReplaces)
{
    const struct {
        mode_t mode;
        bool replaced;
    } cases[] = {
        {0444, false},
        {0400, false},
        {0600, true},
        {0640, true},
        {0666, true},
    };
    const mode_t mask = umask(022);
    for (const auto& c : cases) {
        const std::string name = "m" + std::to_string(c.mode) + ".material";
        SCOPED_TRACE(name);
        scenetest::writeFile(name, "tuned");
        ASSERT_EQ(chmod(name.c_str(), c.mode), 0);
        EXPECT_EQ(writeTextModeFile(name, "saved"), c.replaced);
        EXPECT_EQ(scenetest::readFile(name), c.replaced ? "saved" : "tuned");
        EXPECT_EQ(modeOf(name), c.mode);
    }
    EXPECT_TRUE(writeTextModeFile("new.material", "saved"));
    EXPECT_EQ(modeOf("new.material"), 0644u);
    umask(mask);
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A FIFO in the file's place is not a file to write: the save is skipped at once and the FIFO
// left. One under the name a temporary once had is passed by: a temporary is always made new.
TEST_F(SceneTest, ASaveSkipsAFifoWithoutWaiting)
{
    const std::string oldTemporary = "g.material.tmp" + std::to_string(getpid());
    ASSERT_EQ(mkfifo("f.material", 0644), 0);
    ASSERT_EQ(mkfifo(oldTemporary.c_str(), 0644), 0);
    EXPECT_FALSE(writeTextModeFile("f.material", "saved"));
    EXPECT_TRUE(writeTextModeFile("g.material", "saved"));
    EXPECT_EQ(fs::status("f.material").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(oldTemporary).type(), fs::file_type::fifo);
    EXPECT_EQ(scenetest::readFile("g.material"), "saved");
    EXPECT_EQ(readTextModeFile("f.material", 100).problem, "is not a regular file");
}

TEST_F(SceneTest, ADirectoryInPlaceOfTheFileIsRefused)
{
    fs::create_directories("d.bin");
    EXPECT_EQ(readTextModeFile("d.bin", 100).problem, "is a directory");
}
