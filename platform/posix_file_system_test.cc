// Real files through the platform's file system: outputs are replaced whole
// or not at all, links under an output name are replaced, never written
// through, a run never reads the file it is about to replace, and only
// regular files are read.
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "testing/disk_files.h"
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
  // Everything that TearDown restores is process-wide, so a test must not leave the limit or the
  // signal handler changed for the tests after it.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillox-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The trailing slash lets the helpers form a path by simply appending the name.
    dir_ = pattern + "/";
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
    struct rlimit limit = saved_limit_;
    // Only the soft limit is lowered, to 16 * 1048576 = 16777216 bytes; the hard limit stays, so
    // the old value can be set again without privileges.
    limit.rlim_cur = 16 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored the write fails with EFBIG, which the run can report.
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

  // The temporary stream is closed at the end of the statement, so the content is in the file
  // before a run starts. Binary mode keeps CR LF as given.
  void Put(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + name, std::ios::binary) << content;
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + name); }
  // A missing file also reads as an empty string; use Exists where the difference matters.
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  PosixFileSystem fs_;
  testing::RecordingHost host_;
  // Initialised from host_ and fs_, so it has to be declared after both.
  Engine engine_{host_, fs_};

 private:
  struct rlimit saved_limit_ {};
  void (*saved_handler_)(int) = SIG_DFL;
};

// While an output is open its key is in the file system's set of names being replaced, and
// OpenForRead looks there before it opens anything. The refusal reaches the user as the ordinary
// message for a missing include; "./TEST.TXT" shows that another spelling of the path resolves to
// the same key.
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
    // The refused directive leaves no line of its own, and the text after it is still processed.
    EXPECT_EQ(Get("TEST.TXT"), "hello\r\ncopied\r\nend\r\n");
    const std::string errors = Get("TEST.ERR");
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

// The output name leads to the very file the run reads, so writing through the link would destroy
// the input. The rename in Close replaces just the directory entry MAIL.OUT.
TEST_F(RealFilesTest, AnOutputNameThatLinksToAnotherFileIsReplacedNotWrittenThrough) {
  const std::string mail = "> quoted\r\ntext\r\n";
  struct Case {
    const char* name;
    bool hard;
  };
  for (const Case& c : {Case{"symbolic", false}, Case{"hard", true}}) {
    SCOPED_TRACE(c.name);
    Put("MAIL.TXT", mail);
    // Creating a link fails if the name exists, and the first round leaves a regular MAIL.OUT
    // behind. Removing a name that does not exist is no error, so the first round passes here too.
    std::filesystem::remove(dir_ + "MAIL.OUT");
    if (c.hard) {
      std::filesystem::create_hard_link(dir_ + "MAIL.TXT", dir_ + "MAIL.OUT");
    } else {
      std::filesystem::create_symlink(dir_ + "MAIL.TXT", dir_ + "MAIL.OUT");
    }
    SetJobName(engine_, "MAIL.TXT");
    const Status status = PriRun(engine_);
    ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
    // This is the check that counts for the hard link, which is never a symbolic link to begin
    // with.
    EXPECT_EQ(Get("MAIL.TXT"), mail);
    EXPECT_FALSE(std::filesystem::is_symlink(dir_ + "MAIL.OUT"));
    // The quoted line loses its ">" and follows a "@~2" line; "@~1" marks the return to the
    // unquoted text.
    EXPECT_EQ(Get("MAIL.OUT"), "@~2\r\n quoted\r\n@~1\r\ntext\r\n");
  }
}

// TEST.TXT links to an included file and TEST.ERR to the main file. The key of a name being
// replaced does not follow a link under the name itself, so SIGN.MPP can still be read while
// TEST.TXT is being written. The missing NONE.MPP provides the message that goes into the error
// file.
TEST_F(RealFilesTest, OutputAndErrorNamesThatLinkToIncludedFilesLeaveThem) {
  Put("SIGN.MPP", "signature\r\n");
  Put("TEST.MPP", "text\r\n@incn(SIGN.MPP)\r\n@incl(NONE.MPP)\r\n");
  std::filesystem::create_symlink(dir_ + "SIGN.MPP", dir_ + "TEST.TXT");
  std::filesystem::create_symlink(dir_ + "TEST.MPP", dir_ + "TEST.ERR");
  SetJobName(engine_, "TEST.MPP");
  const Status status = PostRun(engine_);
  ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
  EXPECT_EQ(Get("SIGN.MPP"), "signature\r\n");
  EXPECT_EQ(Get("TEST.MPP"), "text\r\n@incn(SIGN.MPP)\r\n@incl(NONE.MPP)\r\n");
  EXPECT_EQ(Get("TEST.TXT"), "text\r\nsignature\r\n");
  EXPECT_NE(Get("TEST.ERR").find(texts::kInclMissing), std::string::npos);
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ + "TEST.TXT"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ + "TEST.ERR"));
}

TEST_F(RealFilesTest, AFailedRunLeavesTheEarlierOutputAndAnErrorFile) {
  Put("TEST.TXT", "earlier output\r\n");
  std::string big;
  // 10 lines of 8 bytes, 90 of 9, 900 of 10 and 1000 of 11 make 20890 bytes, well above the 4096
  // set below. The input must therefore be written before that limit applies.
  for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\r\n";
  Put("TEST.MPP", big);
  SetJobName(engine_, "TEST.MPP");
  Status status;
  {
    // A full disk for every file the run writes.
    testing::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    status = PostRun(engine_);
  }
  EXPECT_EQ(status.code(), Status::Code::kIoError);
  EXPECT_EQ(status.errnum(), EFBIG);
  EXPECT_EQ(Get("TEST.TXT"), "earlier output\r\n");
  EXPECT_TRUE(Exists("TEST.ERR")) << "the failure is visible";
  EXPECT_EQ(Get("TEST.MPP"), big);
  // No new file is left behind.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TEST.ERR", "TEST.MPP", "TEST.TXT"}));
}

// Renaming over a file needs write permission on its directory, not on the file, so read-only
// outputs are no obstacle. The new file takes its mode from the old one before it is renamed.
TEST_F(RealFilesTest, StaleReadOnlyFilesAreReplacedAndPermissionBitsKept) {
  Put("TEST.MPP", "new\r\n");
  Put("TEST.TXT", "stale\r\n");
  Put("TEST.ERR", "stale message\r\n");
  ASSERT_EQ(::chmod((dir_ + "TEST.TXT").c_str(), 0440), 0);
  ASSERT_EQ(::chmod((dir_ + "TEST.ERR").c_str(), 0444), 0);
  SetJobName(engine_, "TEST.MPP");
  const Status status = PostRun(engine_);
  ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
  EXPECT_EQ(Get("TEST.TXT"), "new\r\n");
  EXPECT_FALSE(Exists("TEST.ERR")) << "a good run without messages leaves no error file";
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "TEST.TXT").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission, set-ID and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0440u);
}

TEST_F(RealFilesTest, OnlyRegularFilesAreRead) {
  // Nobody opens the other end of this FIFO, so a blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo((dir_ + "PIPE.TXT").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ + "DIR.MPP");
  Put("TEST.MPP",
      "a\r\n@incn(PIPE.TXT)\r\n@incl(/dev/zero)\r\n@incn(/dev/urandom)\r\n@incl(DIR.MPP)\r\nb\r\n");
  SetJobName(engine_, "TEST.MPP");
  const Status status = PostRun(engine_);
  ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
  EXPECT_EQ(Get("TEST.TXT"), "a\r\nb\r\n");
  const std::string errors = Get("TEST.ERR");
  // Each of the four refused includes gives one line, and the run itself still succeeds.
  EXPECT_EQ(testing::SplitCrLf(errors).size(), 4u) << errors;

  // A job on a device is refused like a missing file.
  testing::RecordingHost host;
  // A second engine with its own host, so that the warnings checked below come from this job
  // alone.
  Engine device(host, fs_);
  SetJobDir(device, "/dev/");
  SetJobName(device, "zero");
  EXPECT_EQ(PostRun(device).code(), Status::Code::kOpenFailed);
  EXPECT_EQ(host.warnings,
            std::vector<std::string>{texts::kCannotOpenForRead + std::string("/dev/zero")});
}

TEST_F(RealFilesTest, SeveralReadersOfOneFileAreFine) {
  // The main file includes itself: both readers share the file.
  Put("TEST.MPP", "line\r\n@incn(TEST.MPP)\r\n");
  SetJobName(engine_, "TEST.MPP");
  const Status status = PostRun(engine_);
  ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
  // The included copy contributes both its lines, but its own @incn line is copied as text and not
  // carried out, so the inclusion ends after one level.
  EXPECT_EQ(Get("TEST.TXT"), "line\r\nline\r\n@incn(TEST.MPP)\r\n");
  EXPECT_FALSE(Exists("TEST.ERR"));
}

// The new text has 5 bytes and the old one 1000; overwriting in place without truncation would
// leave 995 old bytes at the end.
TEST_F(RealFilesTest, AnExistingOutputHoldsExactlyTheNewText) {
  Put("TEST.MPP", "new\r\n");
  Put("TEST.TXT", std::string(1000, 'x'));
  SetJobName(engine_, "TEST.MPP");
  ASSERT_TRUE(PostRun(engine_).ok());
  EXPECT_EQ(Get("TEST.TXT"), "new\r\n");
}

TEST_F(RealFilesTest, OutputNamesUpToTheNameLimitAreWritten) {
  // The temporary file beside an output must fit the 255-byte limit too,
  // however long the output's own name is.
  for (const size_t length : {200u, 248u, 251u, 255u}) {
    SCOPED_TRACE(length);
    // Each extension takes 4 bytes, so length 255 gives a base of 251 and names exactly at the
    // limit. The temporary name stays at 15 bytes, the 9 of ".quillox-" and 6 random ones.
    const std::string base(length - 4, 'n');
    Put(base + ".MPP", "hello\r\n" + std::string(90, 'x') + "\r\n");
    SetJobName(engine_, base + ".MPP");
    const Status status = PostRun(engine_);
    ASSERT_TRUE(status.ok()) << status.file() << ": " << status.Description();
    EXPECT_EQ(Get(base + ".TXT"), "hello\r\n" + std::string(90, 'x') + "\r\n");
    EXPECT_TRUE(Exists(base + ".ERR"));
    EXPECT_EQ(testing::NamesIn(dir_).size(), 3u) << "a temporary file was left behind";
    // Clears the directory, so that the count of three names holds for the next length too.
    for (const char* ext : {".MPP", ".TXT", ".ERR"}) std::filesystem::remove(dir_ + base + ext);
  }
}

}  // namespace
}  // namespace quillox
