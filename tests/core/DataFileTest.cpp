#include "core/DataFile.h"
#include "core/FileSave.h"

#include <gtest/gtest.h>

#include "FolderTest.h"
#include "TestFiles.h"
#include "TestUser.h"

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

// Both writers, the log's and the material files', follow a symbolic link, for a folder or the
// file, only where it is the runner's own or its owner owns what it leads to; a link to nothing
// only when it is the runner's own. Every link of a chain is held to that. Behind any other link
// nothing is made, emptied, written or given away. Root plays in a folder where a user (nobody)
// planted links.
TEST_F(DataFileTest, WritersFollowOnlyLinksOfTheRunnerOrOfTheOwnerOfWhatTheyLeadTo)
{
    using testsupport::kNobody;
    const bool root = geteuid() == 0;
    // A link of the user's (root gives it away; a run that is not root owns all it makes).
    const auto usersLink = [](const char* to, const char* link) {
        fs::create_symlink(to, link);
        if (geteuid() == 0) {
            ASSERT_EQ(lchown(link, kNobody, kNobody), 0);
        }
    };
    const struct {
        const char* what;
        bool needsRoot;
        void (*plant)(decltype(usersLink)&);
        const char* path;     // what is written
        const char* written;  // the file that gets the bytes, or none
        const char* problem;  // createDataFile's, when nothing is written
    } cases[] = {
        {"the runner's link to its file", false, [](auto&) { fs::create_symlink("mine", "link"); }, "link", "mine", ""},
        {"the runner's link to nothing", false, [](auto&) { fs::create_symlink("new", "link"); }, "link", "new", ""},
        {"a folder through the runner's link", false, [](auto&) { fs::create_directory_symlink("folder", "link"); },
         "link/file", "folder/file", ""},
        {"the user's link to the user's file", true, [](auto& link) { link("users", "link"); }, "link", "users", ""},
        {"the user's link to root's file", true, [](auto& link) { link("mine", "link"); }, "link", nullptr,
         "symbolic link link of user 65534 leads to a file of user 0"},
        {"the user's link to nothing", true, [](auto& link) { link("new", "link"); }, "link", nullptr,
         "symbolic link link of user 65534 leads to no file"},
        {"root's link to the user's link to root's file", true,
         [](auto& link) {
             link("mine", "hop");
             fs::create_symlink("hop", "link");
         },
         "link", nullptr, "symbolic link hop of user 65534 leads to a file of user 0"},
        {"a folder through the user's link to root's folder", true, [](auto& link) { link("folder", "link"); },
         "link/file", nullptr, "symbolic link link of user 65534 leads to a folder of user 0"},
        {"a link to itself", false, [](auto&) { fs::create_symlink("link", "link"); }, "link", nullptr,
         "Too many levels of symbolic links"},
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            skipped += std::string(" ") + c.what + " (needs root);";
            continue;
        }
        for (const bool saved : {false, true}) {
            SCOPED_TRACE(saved ? "saveFile" : "createDataFile");
            for (const auto& entry : fs::directory_iterator(dir))
                fs::remove_all(entry.path());
            testsupport::writeFile("mine", "runner's");
            fs::permissions("mine", fs::perms(0600));
            testsupport::writeFile("folder/file", "runner's");
            testsupport::writeFile("users", "user's");
            if (root) {
                ASSERT_EQ(chown("users", kNobody, kNobody), 0);
            }
            c.plant(usersLink);
            if (saved) {
                EXPECT_EQ(saveFile(c.path, "written"), c.written != nullptr);
            } else {
                const OutputFile file = createDataFile(c.path);
                EXPECT_EQ(file.problem, c.problem);
                if (file.fd >= 0) {
                    EXPECT_TRUE(writeAllBytes(file.fd, "written"));
                }
            }
            if (c.written) {
                EXPECT_EQ(testsupport::readFile(c.written), "written");
            }
            // Nothing else changed: the other files as they were, owners and modes too.
            EXPECT_EQ(fs::exists("new"), c.written && std::string(c.written) == "new");
            for (const char* file : {"mine", "folder/file", "users"}) {
                if (!c.written || std::string(c.written) != file) {
                    EXPECT_NE(testsupport::readFile(file), "written") << file;
                }
            }
            struct stat info {};
            ASSERT_EQ(lstat("mine", &info), 0);
            EXPECT_EQ(info.st_uid, geteuid());
            EXPECT_EQ(info.st_mode & 07777, 0600u);
            ASSERT_EQ(lstat("users", &info), 0);
            EXPECT_EQ(info.st_uid, root ? kNobody : geteuid());
            EXPECT_TRUE(fs::is_symlink("link"));
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not run:" << skipped;
}
