/*
 * Checks the page file against a real file system, with TMPDIR pointing into a scratch directory
 * and XDG_RUNTIME_DIR unset. The tests follow a page from its private creation through replacement
 * to the sweep by a later start, and cover the choice of base directory and two failures of Write.
 * Several PageFile objects in one process play separate runs, which works because each opens and
 * locks its directory by itself.
 */
#include "assist/page_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "assist/test_util.h"
#include "testing/disk_files.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using quillox::testing::FileSizeLimit;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// Sets or unsets an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value unsets the variable for the scope, which differs from setting it to "".
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PageFileTest : public ::testing::Test {
 protected:
  ScratchDir root;
  // Must follow root, whose path it uses. The members are destroyed in reverse, so the variables
  // are restored before root goes.
  ScopedEnv tmpdir_{"TMPDIR", root.path().c_str()};
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", nullptr};
};

TEST_F(PageFileTest, PrivatePageOutlivesTheObjectUntilTheNextStart) {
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
    page.Write("last");
  }
  // The browser may not have read it yet.
  EXPECT_EQ(ReadBytes(dir / "hlvy.html"), "last");
  // The first object has left its scope and released its lock, so this constructor finds the
  // directory unused and removes it.
  PageFile next;
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_NE(next.directory(), dir);
}

TEST_F(PageFileTest, AStartRemovesOnlyUnusedPagesOfThisUser) {
  // Held by pointer so that the test can end this run midway with reset().
  auto running = std::make_unique<PageFile>();
  running->Write("still shown");
  const fs::path running_dir = running->directory();
  // What an ended crvl left, another user's directory of the same name,
  // a link by that name, and a name of some other program.
  const fs::path ended = root.path() / "crvl-page-ended";
  // The nested directory shows that the removal is recursive.
  fs::create_directories(ended / "sub");
  WriteBytes(ended / "hlvy.html", "old mail");
  const fs::path others = root.path() / "crvl-page-others";
  fs::create_directories(others);
  // Giving a directory to another user needs root privileges; without them the test stops here.
  ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  const fs::path target = root.path() / "keep";
  fs::create_directories(target);
  WriteBytes(target / "file", "kept");
  // The link has the right prefix but lstat reports a link, not a directory, so neither it nor its
  // target may be touched.
  fs::create_directory_symlink(target, root.path() / "crvl-page-link");
  fs::create_directories(root.path() / "crvl-other");

  PageFile second;
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_EQ(ReadBytes(running_dir / "hlvy.html"), "still shown");
  EXPECT_TRUE(fs::exists(others));
  EXPECT_EQ(ReadBytes(target / "file"), "kept");
  EXPECT_TRUE(fs::is_symlink(root.path() / "crvl-page-link"));
  EXPECT_TRUE(fs::exists(root.path() / "crvl-other"));

  // Once the first has ended, the next start takes its page away.
  running.reset();
  // Exactly one is removed: the first run's directory. The second still holds its lock, the ended
  // one is already gone, and the other names are skipped.
  EXPECT_EQ(RemoveLeftoverPages(root.path()), 1);
  EXPECT_FALSE(fs::exists(running_dir));
  EXPECT_TRUE(fs::exists(second.directory()));
}

TEST_F(PageFileTest, TheDirectoryIsTheRuntimeOneElseTmpdirElseTheSystems) {
  const fs::path runtime = root.path() / "run-user";
  fs::create_directories(runtime);
  const fs::path tmp = root.path() / "tmp";
  fs::create_directories(tmp);
  const fs::path missing = root.path() / "does-not-exist";
  // A null pointer stands for an unset variable. The rows cover a value that is set, unset, empty
  // or names nothing; the last three must fall through to the next candidate.
  struct Case {
    const char* runtime;
    const char* tmpdir;
    fs::path expected;
  } cases[] = {
      {runtime.c_str(), tmp.c_str(), runtime},
      {nullptr, tmp.c_str(), tmp},
      {"", tmp.c_str(), tmp},
      {missing.c_str(), tmp.c_str(), tmp},
      {nullptr, missing.c_str(), "/tmp"},
      {nullptr, nullptr, "/tmp"},
  };
  for (const Case& c : cases) {
    ScopedEnv r("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv t("TMPDIR", c.tmpdir);
    SCOPED_TRACE(std::string(c.runtime ? c.runtime : "(unset)") + " / " +
                 (c.tmpdir ? c.tmpdir : "(unset)"));
    EXPECT_EQ(PageBaseDirectory(), c.expected);
    // No page is made for "/tmp", since the constructor would sweep leftovers from the machine's
    // shared directory.
    if (c.expected != "/tmp") {
      PageFile page;
      EXPECT_EQ(page.directory().parent_path(), c.expected);
    }
  }
}

TEST_F(PageFileTest, AFailureNamesTheDirectory) {
  const fs::path locked = root.path() / "locked";
  fs::create_directories(locked);
  ::chmod(locked.c_str(), 0555);
  ScopedEnv t("TMPDIR", locked.c_str());
  // Root ignores the missing write permission, so the failure needs an ordinary user.
  quillox::testing::AsOrdinaryUser user;
  ASSERT_TRUE(user.ok());
  // The constructor does not throw; it keeps the reason, and Write below throws it.
  PageFile page;
  EXPECT_TRUE(page.path().isEmpty());
  try {
    page.Write("x");
    ADD_FAILURE() << "written";
  } catch (const PageFileError& e) {
    EXPECT_NE(std::string(e.what()).find(locked.string()), std::string::npos) << e.what();
  }
}

TEST_F(PageFileTest, AFullDiskKeepsTheOldPageAndLeavesNothingBehind) {
  PageFile page;
  const fs::path file = page.path().toStdString();
  page.Write("old page");
  {
    // The limit starts only after the old page is written, so just the 4096-byte replacement runs
    // into it.
    FileSizeLimit limit(64);
    try {
      page.Write(std::string(4096, 'x'));
      ADD_FAILURE() << "written";
    } catch (const PageFileError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadBytes(file), "old page");
  // The page is the only name left, so the half-written temporary file was deleted when Write
  // threw.
  EXPECT_EQ(quillox::testing::NamesIn(file.parent_path()), std::set<std::string>{"hlvy.html"});
}

}  // namespace
}  // namespace crvl
