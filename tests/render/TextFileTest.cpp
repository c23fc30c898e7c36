/*
 * Checks readTextFile. The whole file comes back with each CR LF pair turned into LF, while a lone
 * CR stays. With the second argument false a missing file reads as empty, and with true it is
 * fatal. A directory, or a file over kMaxTextFileBytes, is fatal either way.
 */
#include "render/TextFile.h"

#include "RenderTestSupport.h"

using rendertest::RenderTest;
using rendertest::writeFile;

using TextFileTest = RenderTest;

TEST_F(TextFileTest, ReadsWholeFileWithLineEndsAsLf)
{
    writeFile("shaders/a.frag", "line one\r\nline two\rstill two\n\r\nend");
    EXPECT_EQ(readTextFile("shaders/a.frag", true), "line one\nline two\rstill two\n\nend");
    writeFile("empty.txt", "");
    EXPECT_EQ(readTextFile("empty.txt", true), "");
}

TEST_F(TextFileTest, MissingFileIsEmptyWhenQuietAndFatalWhenReported)
{
    EXPECT_EQ(readTextFile("shaders/none.geom", false), "");
    EXPECT_FATAL(readTextFile("shaders/none.vert", true), "File shaders/none.vert doesn't exist ");
}

TEST_F(TextFileTest, AFileThatIsThereButUnreadableIsFatalEvenWhenQuiet)
{
    std::filesystem::create_directories("shaders/dir.geom");
    writeFile("shaders/huge.vert", "void main() {}\n");
    // One byte over the limit: 16777217 against the 16777216 of 16 MiB.
    std::filesystem::resize_file("shaders/huge.vert", kMaxTextFileBytes + 1);  // sparse
    EXPECT_FATAL(readTextFile("shaders/dir.geom", false), "File shaders/dir.geom doesn't exist (is a directory)");
    EXPECT_FATAL(readTextFile("shaders/huge.vert", true),
                 "File shaders/huge.vert doesn't exist (is 16777217 bytes, more than the 16 MiB accepted)");
}
