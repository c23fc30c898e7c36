#include "scene/TextModeCodec.h"

#include "SceneTestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using scenetest::SceneTest;
namespace fs = std::filesystem;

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
    EXPECT_EQ(readTextModeFile("f.bin", 100), raw);
    EXPECT_EQ(readTextModeFile("f.bin", 3), std::string("\x0a\x00", 2)) << "only the start is read";
    EXPECT_EQ(readTextModeFile("missing.bin", 100), std::nullopt);
    // Nothing but the file itself is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);  // and log.txt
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
    // The next save replaces the file in full and removes the temporary the crash left behind.
    ASSERT_TRUE(writeTextModeFile("f.bin", "after"));
    EXPECT_EQ(scenetest::readFile("f.bin"), "after");
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("f.bin.tmp"), std::string::npos) << entry.path();
}

TEST_F(SceneTest, ASaveRemovesOnlyTemporariesOfEndedProcesses)
{
    const pid_t ended = fork();
    if (ended == 0)
        std::_Exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(getppid());
    const struct {
        std::string leaf;
        bool kept;
    } cases[] = {
        {"f.bin.tmp" + dead, false},
        {"f.bin.tmp" + alive, true},  // another process saving the same file now
        {"f.bin.tmp" + dead + "x", true},
        {"f.bin.tmp", true},
        {"g.bin.tmp" + dead, true},  // another file's: its own next save removes it
    };
    for (const auto& c : cases)
        scenetest::writeFile(c.leaf, "left");
    ASSERT_TRUE(writeTextModeFile("f.bin", "saved"));
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(c.leaf), c.kept) << c.leaf;
    EXPECT_EQ(scenetest::readFile("f.bin"), "saved");
}

TEST_F(SceneTest, ADirectoryInPlaceOfTheFileReadsAsNoFile)
{
    fs::create_directories("d.bin");
    EXPECT_EQ(readTextModeFile("d.bin", 100), std::nullopt);
}
