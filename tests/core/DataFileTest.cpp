#include "core/DataFile.h"

#include <gtest/gtest.h>

#include "FolderTest.h"
#include "TestFiles.h"

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using DataFileTest = testsupport::FolderTest;

// Only a regular file, or none, is written; whatever else stands in the place is refused at once
// and left as it was. None of these may block: a FIFO without a reader would hang a plain open.
TEST_F(DataFileTest, WritingOpensOnlyRegularFilesAndNeverWaits)
{
    testsupport::writeFile("old", "earlier contents");
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    fs::create_directory("dir");
    const struct {
        const char* path;
        std::string problem;
        fs::file_type after;
    } cases[] = {
        {"new", "", fs::file_type::regular},
        {"old", "", fs::file_type::regular},
        {"fifo", "is not a regular file", fs::file_type::fifo},
        {"dir", "is a directory", fs::file_type::directory},
        {"no-folder/new", "No such file or directory", fs::file_type::not_found},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        {
            const OutputFile file = createDataFile(c.path, 0640);
            EXPECT_EQ(file.problem, c.problem);
            EXPECT_EQ(file.fd >= 0, c.problem.empty());
            if (file.fd >= 0) {
                EXPECT_TRUE(writeAllBytes(file.fd, "written"));
            }
        }
        EXPECT_EQ(fs::status(c.path).type(), c.after);
        if (c.problem.empty()) {
            EXPECT_EQ(testsupport::readFile(c.path), "written");  // an old file is emptied first
        }
    }
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat("new", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640 & ~mask);

    // A FIFO with a reader accepts a non-blocking open for writing: the kind still decides.
    const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(createDataFile("fifo").problem, "is not a regular file");
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0);
    close(reader);
}

TEST_F(DataFileTest, ReadingRefusesAFifoAtOnce)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    for (const DataFile& file : {readDataFile("fifo", 100), readDataFileStart("fifo", 100), checkDataFile("fifo", 100)}) {
        EXPECT_FALSE(file.missing);
        EXPECT_EQ(file.problem, "is not a regular file");
    }
    const DataFile missing = readDataFile("none", 100);
    EXPECT_TRUE(missing.missing);
}
