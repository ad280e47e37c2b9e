// The program's whole saves in a session, through the profile calls alone, with nothing of one
// system, so the same test runs on the Windows build too: each save is made anew on the file
// as it was, after the session's own writes; another writer's change between two saves is
// kept; a flush that changes nothing replaces nothing.
#include "platform/kavsh.h"
#include "platform/profile/profile_store.h"
#include "platform/win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Write {
    const char *section, *key, *value;
};

class WholeSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device seed;
        dir = fs::temp_directory_path() / ("kavsh-saves-" + std::to_string(seed()));
        fs::create_directories(dir);
        path = (dir / "p.ini").string();
        profile::clear_cache();
        profile::begin_session();
    }
    void TearDown() override
    {
        profile::end_session();
        profile::clear_cache();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // One whole save of the program, then the end of the message that made it.
    void save(std::initializer_list<Write> writes)
    {
        ASSERT_EQ(BeginProfileSave(path.c_str()), TRUE);
        for (const Write &w : writes)
            ASSERT_EQ(WritePrivateProfileString(w.section, w.key, w.value, path.c_str()), TRUE);
        EndProfileSave(path.c_str());
        profile::message_handled();
    }
    void single(const Write &w)
    {
        ASSERT_EQ(WritePrivateProfileString(w.section, w.key, w.value, path.c_str()), TRUE);
        profile::message_handled();
    }
    std::string file() const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string &bytes) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    fs::path dir;
    std::string path;
};

TEST_F(WholeSaves, EachSaveIsMadeAnewOnTheFileAsItWas)
{
    put("[S]\na=1\n");
    save({{"S", "b", "1"}, {"T", "x", "1"}});
    EXPECT_EQ(file(), "[S]\na=1\nb=1\n[T]\nx=1\n");
    // A write of its own stays ahead of the saves; the next save adds its new keys in its own
    // order behind it, and a key no save writes any more is gone.
    single({"U", "u", "1"});
    save({{"T", "x", "2"}, {"S", "b", "2"}});
    EXPECT_EQ(file(), "[S]\na=1\nb=2\n[U]\nu=1\n[T]\nx=2\n");
    save({{"S", "b", "3"}});
    EXPECT_EQ(file(), "[S]\na=1\nb=3\n[U]\nu=1\n");
}

TEST_F(WholeSaves, AnotherWritersChangeBetweenTwoSavesIsKept)
{
    put("[S]\na=1\n");
    save({{"S", "b", "1"}});
    ASSERT_EQ(file(), "[S]\na=1\nb=1\n");
    put("; theirs\n[S]\na=2\nb=1\n[W]\nw=1\n");
    profile::message_handled();
    save({{"S", "b", "2"}});
    EXPECT_EQ(file(), "; theirs\n[S]\na=2\nb=2\n[W]\nw=1\n");
}

TEST_F(WholeSaves, AFlushThatChangesNothingReplacesNothing)
{
    save({{"S", "k", "1"}, {"T", "k", "1"}});
    const std::string saved = file();
    ASSERT_EQ(saved, "[S]\nk=1\n[T]\nk=1\n");
    // A replace makes a new file, stamped now: a time long past shows that none happened.
    const fs::file_time_type past = fs::last_write_time(path) - std::chrono::hours(24 * 365);
    fs::last_write_time(path, past);
    profile::message_handled();
    save({{"S", "k", "1"}, {"T", "k", "1"}});
    EXPECT_EQ(file(), saved);
    EXPECT_TRUE(fs::last_write_time(path) == past) << "the same save again replaced the file";
    save({{"S", "k", "1"}, {"T", "k", "2"}});
    EXPECT_EQ(file(), "[S]\nk=1\n[T]\nk=2\n");
    EXPECT_TRUE(fs::last_write_time(path) != past) << "a changed save replaced nothing";
}

} // namespace
