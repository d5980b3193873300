#include "assist/page_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assist/test_util.h"
#include "testing/disk_files.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using quillox::testing::FileSizeLimit;
using testing::ReadBytes;
using testing::ScratchDir;

class PageFileTest : public ::testing::Test {
 protected:
  PageFileTest() {
    const char* old = std::getenv("TMPDIR");
    old_tmpdir_ = old != nullptr ? old : "";
    ::setenv("TMPDIR", root.path().c_str(), 1);
  }
  ~PageFileTest() override { ::setenv("TMPDIR", old_tmpdir_.c_str(), 1); }
  ScratchDir root;

 private:
  std::string old_tmpdir_;
};

TEST_F(PageFileTest, PrivateDirectoryUnderTmpdirGoneWithTheObject) {
  fs::path dir;
  {
    PageFile page;
    ASSERT_FALSE(page.path().isEmpty());
    const fs::path file = page.path().toStdString();
    dir = file.parent_path();
    EXPECT_EQ(dir.parent_path(), root.path());
    EXPECT_EQ(file.filename(), "hlvy.html");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    page.Write("one");
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    page.Write("two");
    EXPECT_EQ(ReadBytes(file), "two");
    page.Remove();
    EXPECT_FALSE(fs::exists(file));
    page.Remove();  // a missing page is no error
  }
  EXPECT_FALSE(fs::exists(dir));
}

TEST_F(PageFileTest, AFullDiskKeepsTheOldPageAndLeavesNothingBehind) {
  PageFile page;
  const fs::path file = page.path().toStdString();
  page.Write("old page");
  {
    FileSizeLimit limit(64);
    try {
      page.Write(std::string(4096, 'x'));
      ADD_FAILURE() << "written";
    } catch (const PageFileError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadBytes(file), "old page");
  EXPECT_EQ(quillox::testing::NamesIn(file.parent_path()), std::set<std::string>{"hlvy.html"});
}

}  // namespace
}  // namespace crvl
