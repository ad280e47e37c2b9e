// A profile made read-only after kavsh read it is not replaced at the next flush: the
// protection counts at the moment of the write, not only at the first read.
#include "platform/profile/profile_store.h"
#include "platform/win.h"
#include "unit/platform/profile/profile_testing.h"

#include <sys/stat.h>

using profile_testing::slurp;
using profile_testing::spit;
using profile_testing::TempDir;

namespace {

TEST(ProfileReadOnly, MadeReadOnlyAfterTheReadIsNotReplaced)
{
    profile::clear_cache();
    profile::begin_session();
    TempDir dir;
    const std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=1\n");
    char buf[16];
    ASSERT_EQ(GetPrivateProfileString("S", "k", "", buf, sizeof buf, path.c_str()), 1);
    ASSERT_EQ(WritePrivateProfileString("S", "k", "2", path.c_str()), TRUE); // kept in memory
    ASSERT_EQ(chmod(path.c_str(), 0444), 0); // owner without write: holds for root too
    EXPECT_EQ(profile::flush(path), 0);
    EXPECT_EQ(slurp(path), "[S]\nk=1\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    profile::end_session();
    profile::clear_cache();
}

} // namespace
