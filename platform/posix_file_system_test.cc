// Real files through the platform's file system: a run never reads its own
// output, never empties its own input, and never waits for a FIFO.
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/message_texts.h"
#include "engine/post_run.h"
#include "engine/pri_run.h"
#include "engine/run_state.h"
#include "testing/engine_fixture.h"
#include "testing/recording_host.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

// A directory of its own under the system's temporary directory, removed
// at the end. Files written here are limited to 16 MiB, so that a run that
// copied its own output again and again fails with EFBIG instead of filling
// the disk.
class RealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillox-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
    struct rlimit limit = saved_limit_;
    limit.rlim_cur = 16 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);

    engine_.orgIni = testing::DefaultSettings();
    engine_.curIni = engine_.orgIni;
    engine_.PriFileOutExt = ".OUT";
    engine_.PostFileOutExt = ".TXT";
    engine_.ErrorFileOutExt = ".ERR";
    SetJobDir(engine_, dir_);
  }
  void TearDown() override {
    std::signal(SIGXFSZ, saved_handler_);
    ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Put(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + name, std::ios::binary) << content;
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + name); }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  PosixFileSystem fs_;
  testing::RecordingHost host_;
  Engine engine_{host_, fs_};

 private:
  struct rlimit saved_limit_ {};
  void (*saved_handler_)(int) = SIG_DFL;
};

TEST_F(RealFilesTest, IncludingTheRunsOwnFilesFindsNoFile) {
  struct Case {
    const char* directive;
    const char* message;
  };
  // @incn(B.TXT) first, so that the output has been handed to the file
  // before its own name is included.
  const Case cases[] = {
      {"@incn(TEST.TXT)", texts::kIncnMissing}, {"@incn(./TEST.TXT)", texts::kIncnMissing},
      {"@incl(TEST.TXT)", texts::kInclMissing}, {"@incn(TEST.ERR)", texts::kIncnMissing},
      {"@incl(TEST.ERR)", texts::kInclMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    Put("B.TXT", "copied\r\n");
    Put("TEST.MPP", std::string("hello\r\n@incn(B.TXT)\r\n") + c.directive + "\r\nend\r\n");
    SetJobName(engine_, "TEST.MPP");
    const Status status = PostRun(engine_);
    ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
    EXPECT_EQ(Get("TEST.TXT"), "hello\r\ncopied\r\nend\r\n");
    const std::string errors = Get("TEST.ERR");
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

TEST_F(RealFilesTest, AnOutputThatIsTheInputUnderAnotherNameLeavesTheInput) {
  const std::string mail = "> quoted\r\ntext\r\n";
  Put("MAIL.TXT", mail);
  std::filesystem::create_symlink(dir_ + "MAIL.TXT", dir_ + "MAIL.OUT");
  SetJobName(engine_, "MAIL.TXT");
  const Status status = PriRun(engine_);
  EXPECT_EQ(status.code(), Status::Code::kOpenFailed);
  EXPECT_EQ(status.file(), dir_ + "MAIL.OUT");
  ASSERT_EQ(host_.warnings.size(), 1u);
  EXPECT_EQ(host_.warnings[0], texts::kCannotOpenForWrite + dir_ + "MAIL.OUT");
  EXPECT_EQ(Get("MAIL.TXT"), mail);
}

TEST_F(RealFilesTest, AnErrorFileThatIsTheOutputIsNotOpenedTwice) {
  Put("TEST.MPP", "text\r\n");
  Put("TEST.TXT", "old output\r\n");
  std::filesystem::create_symlink(dir_ + "TEST.TXT", dir_ + "TEST.ERR");
  SetJobName(engine_, "TEST.MPP");
  const Status status = PostRun(engine_);
  EXPECT_EQ(status.code(), Status::Code::kOpenFailed);
  EXPECT_EQ(status.file(), dir_ + "TEST.ERR");
  EXPECT_EQ(Get("TEST.TXT"), "") << "the output file is created empty before the error file";
  EXPECT_EQ(Get("TEST.MPP"), "text\r\n");
}

TEST_F(RealFilesTest, AFifoWithoutPeerIsNoWait) {
  // Opening a FIFO waits for the other end; nobody will ever open it here.
  ASSERT_EQ(::mkfifo((dir_ + "PIPE.TXT").c_str(), 0600), 0);
  Put("TEST.MPP", "a\r\n@incn(PIPE.TXT)\r\nb\r\n");
  SetJobName(engine_, "TEST.MPP");
  Status status = PostRun(engine_);
  ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
  EXPECT_EQ(Get("TEST.TXT"), "a\r\nb\r\n") << "an included FIFO without writer is empty";

  // An output file that is a FIFO without reader cannot be opened.
  ASSERT_EQ(::mkfifo((dir_ + "OUT.TXT").c_str(), 0600), 0);
  Put("OUT.MPP", "text\r\n");
  SetJobName(engine_, "OUT.MPP");
  status = PostRun(engine_);
  EXPECT_EQ(status.code(), Status::Code::kOpenFailed);
  EXPECT_EQ(status.file(), dir_ + "OUT.TXT");
}

TEST_F(RealFilesTest, SeveralReadersOfOneFileAreFine) {
  // The main file includes itself: both readers share the file.
  Put("TEST.MPP", "line\r\n@incn(TEST.MPP)\r\n");
  SetJobName(engine_, "TEST.MPP");
  const Status status = PostRun(engine_);
  ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
  EXPECT_EQ(Get("TEST.TXT"), "line\r\nline\r\n@incn(TEST.MPP)\r\n");
  EXPECT_FALSE(Exists("TEST.ERR"));
}

TEST_F(RealFilesTest, AnExistingOutputIsEmptiedFirst) {
  Put("TEST.MPP", "new\r\n");
  Put("TEST.TXT", std::string(1000, 'x'));
  SetJobName(engine_, "TEST.MPP");
  ASSERT_TRUE(PostRun(engine_).ok());
  EXPECT_EQ(Get("TEST.TXT"), "new\r\n");
}

}  // namespace
}  // namespace quillox
