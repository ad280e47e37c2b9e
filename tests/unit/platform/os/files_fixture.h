// A private folder for the file tests: doc.k and other.k with text, empty.k, a folder sub/.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kavsh-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/doc.k") << "text";
        std::ofstream(dir + "/other.k") << "text";
        std::ofstream(dir + "/empty.k");
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0777), 0);
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    std::string dir;
};
