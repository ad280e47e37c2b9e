// The existence test the launches make before starting anything.
#include "launch/launcher.h"
#include "unit/platform/os/files_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST_F(FilesTest, FileExistsOnlyForReadableFiles)
{
    EXPECT_EQ(file_exists(path("doc.k").c_str()), 1);
    EXPECT_EQ(file_exists(path("empty.k").c_str()), 1);
    EXPECT_EQ(file_exists(path("missing.k").c_str()), 0);
    EXPECT_EQ(file_exists(""), 0);
    // A folder opens for reading on this system but is no document.
    EXPECT_EQ(file_exists(path("sub").c_str()), 0);
    // Nor is a device or a pipe; opening a pipe nobody writes to must not hang the dialog.
    EXPECT_EQ(file_exists("/dev/null"), 0);
    ASSERT_EQ(mkfifo(path("pipe.k").c_str(), 0600), 0);
    EXPECT_EQ(file_exists(path("pipe.k").c_str()), 0);
}

} // namespace
