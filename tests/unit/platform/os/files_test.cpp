// File identity: the same file whatever the spelling of its name.
#include "platform/kavsh.h"
#include "unit/platform/os/files_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Compares doc.k with itself under other spellings, a hard link and a symbolic link, then with a
// different file of equal content, which must not match.
TEST_F(FilesTest, SameFileFollowsIdentityNotSpelling)
{
    ASSERT_EQ(link(path("doc.k").c_str(), path("hard.k").c_str()), 0);
    ASSERT_EQ(symlink(path("doc.k").c_str(), path("soft.k").c_str()), 0);

    EXPECT_EQ(same_file(path("doc.k").c_str(), path("doc.k").c_str()), 1);
    // The fixture's sub folder must exist for this path to resolve.
    EXPECT_EQ(same_file(path("doc.k").c_str(), (dir + "/sub/../doc.k").c_str()), 1);
    EXPECT_EQ(same_file(path("doc.k").c_str(), path("hard.k").c_str()), 1);
    EXPECT_EQ(same_file(path("soft.k").c_str(), path("doc.k").c_str()), 1);
    EXPECT_EQ(same_file(path("doc.k").c_str(), path("other.k").c_str()), 0);
    EXPECT_EQ(same_file(path("doc.k").c_str(), path("missing.k").c_str()), 0);
    // Equal names are not enough: a file that does not exist has no identity to share.
    EXPECT_EQ(same_file(path("missing.k").c_str(), path("missing.k").c_str()), 0);
}

} // namespace
