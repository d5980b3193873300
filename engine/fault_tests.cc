// Failing files at every position: a post run with an @incl and an @incn,
// and a pri run, each with one fault in one file (a failed open, a read
// error at each byte, a write error at each byte, a failed close). The text
// files get 1- and 2-byte buffers, so that every byte is read and written
// by an operation of its own and a fault can stand at each of them.
//
// Each time: the status names the right file (OpenFailed with a warning
// naming it, or IoError), every file is closed, the error file stays after
// an IoError, and what the run wrote is the start of what it writes without
// the fault: nothing of a line cut by a read error is formatted, and no
// line is lost before the point of failure.
#include <gtest/gtest.h>

#include <cerrno>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/message_texts.h"
#include "engine/post_run.h"
#include "engine/pri_run.h"
#include "engine/run_state.h"
#include "testing/engine_fixture.h"
#include "testing/memory_file_system.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::EngineFixture;
using testing::MemoryFileSystem;
using testing::Sjis;

constexpr char kDir[] = "dir/";
constexpr size_t kTinyBuffers[] = {1, 2};

bool IsPrefix(std::string_view prefix, std::string_view whole) {
  return whole.substr(0, prefix.size()) == prefix;
}

// The file under `name` after the run.
std::string Content(const MemoryFileSystem& fs, const std::string& name) {
  return fs.Exists(name) ? fs.Get(name) : std::string();
}

// What the run wrote to `name`, kept or not.
std::string Written(const MemoryFileSystem& fs, const std::string& name) {
  return fs.Written(name);
}

// The whole lines that `a` and `b` begin with alike.
std::string CommonLines(std::string_view a, std::string_view b) {
  size_t end = 0;
  for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
    if (a[i] == '\n') end = i + 1;
  }
  return std::string(a.substr(0, end));
}

// `content` cut after its last line end before byte `at`.
std::string WholeLinesBefore(const std::string& content, size_t at) {
  const size_t nl = at == 0 ? std::string::npos : content.rfind('\n', at - 1);
  return nl == std::string::npos ? std::string() : content.substr(0, nl + 1);
}

// --------------------------------------------------------------- post run

const std::string kMain = "dir/TEST.MPP";
const std::string kOutput = "dir/TEST.TXT";
const std::string kError = "dir/TEST.ERR";
const std::string kIncl = "dir/A.MPP";
const std::string kIncn = "dir/B.TXT";

// rp 30 with no tolerance: the long paragraph gives messages of its own,
// and so do a bad @setv in each file, so the error file has lines from the
// main file and from the included one.
iniT PostSettings() {
  iniT ini = testing::DefaultSettings();
  ini.rp = 30;
  ini.rpa = 0;
  ini.rpm = 10;
  return ini;
}

std::string MainText() {
  return Sjis(
      "これは最初の段落です。折り返しの確かめのために、少し長く書いておきます。\r\n"
      "@incl(A.MPP)\r\n"
      "@incn(B.TXT)\r\n"
      "@sep(=,終わり,c,30)\r\n"
      "@setv(width,1)\r\n"
      "最後の行");
}
std::string IncludedText() {
  return Sjis("@i+\r\n@n\r\n取り込まれた項目です。\r\n@setv(rp,x)\r\n@i-\r\n");
}
std::string CopiedText() { return Sjis("そのまま\t写す行\r\n二行目"); }

struct PostOutcome {
  std::unique_ptr<EngineFixture> fx = std::make_unique<EngineFixture>();
  Status status;
  const MemoryFileSystem& fs() const { return fx->fs; }
};

PostOutcome RunPost(const MemoryFileSystem::Faults& faults, size_t buffer) {
  PostOutcome out;
  EngineFixture& fx = *out.fx;
  fx.UseSettings(PostSettings());
  SetJobDir(fx.engine, kDir);
  fx.engine.textBufferSize = buffer;
  fx.fs.Put(kIncl, IncludedText());
  fx.fs.Put(kIncn, CopiedText());
  fx.fs.faults() = faults;
  out.status = fx.RunPost(MainText(), "TEST.MPP");
  return out;
}

class PostFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clean_ = RunPost({}, kDefaultTextBufferSize);
    ASSERT_TRUE(clean_.status.ok()) << clean_.status.file();
    // The job reaches every file: the included lines, the copied ones and
    // messages from both files.
    const std::string out = Content(clean_.fs(), kOutput);
    const std::string err = Content(clean_.fs(), kError);
    ASSERT_NE(out.find(Sjis("取り込まれた")), std::string::npos) << out;
    ASSERT_NE(out.find(Sjis("二行目")), std::string::npos) << out;
    ASSERT_NE(err.find("A.MPP"), std::string::npos) << err;
    ASSERT_NE(err.find("TEST.MPP"), std::string::npos) << err;
  }

  // What every run that ended with an input or output error must show.
  void ExpectIoError(const PostOutcome& run, const std::string& file) {
    EXPECT_EQ(run.status.code(), Status::Code::kIoError);
    EXPECT_EQ(run.status.file(), file);
    EXPECT_NE(run.status.errnum(), 0);
    EXPECT_EQ(run.fs().open_files(), 0);
    EXPECT_FALSE(run.fs().Exists(kOutput)) << "a failed run leaves no output";
    if (file != kError) {
      EXPECT_TRUE(run.fs().Exists(kError)) << "the error file must stay after an error";
    }
    EXPECT_TRUE(run.fx->host.warnings.empty());
    ExpectStartOfCleanRun(run);
  }

  void ExpectStartOfCleanRun(const PostOutcome& run) {
    for (const std::string& name : {kOutput, kError}) {
      const std::string got = Written(run.fs(), name);
      EXPECT_TRUE(IsPrefix(got, Content(clean_.fs(), name)))
          << name << " is not the start of the run without the fault:\n"
          << got;
    }
  }

  // Every whole line that a run on the whole lines of `file` before byte
  // `at` shares with the clean run is in what the faulted run wrote.
  void ExpectLinesBeforeTheFault(const PostOutcome& run, const std::string& file, size_t at) {
    const std::string truncated = WholeLinesBefore(Content(clean_.fs(), file), at);
    MemoryFileSystem::Faults none;
    PostOutcome shorter;
    {
      EngineFixture& fx = *shorter.fx;
      fx.UseSettings(PostSettings());
      SetJobDir(fx.engine, kDir);
      fx.fs.Put(kIncl, file == kIncl ? truncated : IncludedText());
      fx.fs.Put(kIncn, file == kIncn ? truncated : CopiedText());
      // A fault in an included file ends the job there: the main file's
      // lines after the directive are not read either.
      const std::string main = MainText();
      const auto through = [&](const std::string& directive) {
        return main.substr(0, main.find("\r\n", main.find(directive)) + 2);
      };
      shorter.status = fx.RunPost(file == kMain   ? truncated
                                  : file == kIncl ? through("@incl(")
                                                  : through("@incn("),
                                  "TEST.MPP");
    }
    const std::string expected =
        CommonLines(Content(shorter.fs(), kOutput), Content(clean_.fs(), kOutput));
    EXPECT_TRUE(IsPrefix(expected, Written(run.fs(), kOutput)))
        << "lines before the fault are missing:\n"
        << Written(run.fs(), kOutput) << "\nexpected at least:\n"
        << expected;
  }

  PostOutcome clean_;
};

TEST_F(PostFaultTest, TinyBuffersWriteTheSameFiles) {
  for (const size_t buffer : kTinyBuffers) {
    SCOPED_TRACE("buffer " + std::to_string(buffer));
    const PostOutcome run = RunPost({}, buffer);
    ASSERT_TRUE(run.status.ok());
    EXPECT_EQ(Content(run.fs(), kOutput), Content(clean_.fs(), kOutput));
    EXPECT_EQ(Content(run.fs(), kError), Content(clean_.fs(), kError));
    EXPECT_EQ(run.fs().open_files(), 0);
  }
}

TEST_F(PostFaultTest, ReadErrorAtEveryByte) {
  for (const std::string& file : {kMain, kIncl, kIncn}) {
    const size_t size = Content(clean_.fs(), file).size();
    ASSERT_GT(size, 0u) << file;
    for (const size_t buffer : kTinyBuffers) {
      // Position `size` fails the read that finds the end of the file.
      for (size_t at = 0; at <= size; ++at) {
        SCOPED_TRACE(file + " fails to read byte " + std::to_string(at) + ", buffer " +
                     std::to_string(buffer));
        MemoryFileSystem::Faults faults;
        faults.read_at[file] = at;
        const PostOutcome run = RunPost(faults, buffer);
        ExpectIoError(run, file);
        ExpectLinesBeforeTheFault(run, file, at);
      }
    }
  }
}

TEST_F(PostFaultTest, WriteErrorAtEveryByte) {
  for (const std::string& file : {kOutput, kError}) {
    const size_t size = Content(clean_.fs(), file).size();
    ASSERT_GT(size, 0u) << file;
    for (const size_t buffer : kTinyBuffers) {
      for (size_t at = 0; at < size; ++at) {
        SCOPED_TRACE(file + " is full after " + std::to_string(at) + " bytes, buffer " +
                     std::to_string(buffer));
        MemoryFileSystem::Faults faults;
        faults.write_at[file] = at;
        const PostOutcome run = RunPost(faults, buffer);
        ExpectIoError(run, file);
        EXPECT_EQ(Written(run.fs(), file), Content(clean_.fs(), file).substr(0, at));
      }
      // A file that just fits is no error.
      MemoryFileSystem::Faults faults;
      faults.write_at[file] = size;
      EXPECT_TRUE(RunPost(faults, buffer).status.ok()) << file;
    }
  }
}

TEST_F(PostFaultTest, CloseErrorOfEachFile) {
  for (const std::string& file : {kMain, kOutput, kError, kIncl, kIncn}) {
    for (const size_t buffer : kTinyBuffers) {
      SCOPED_TRACE(file + " fails to close, buffer " + std::to_string(buffer));
      MemoryFileSystem::Faults faults;
      faults.fail_close.insert(file);
      const PostOutcome run = RunPost(faults, buffer);
      ExpectIoError(run, file);
      // A file closes after its last line: everything before it is written.
      if (file == kMain || file == kOutput || file == kError) {
        EXPECT_EQ(Written(run.fs(), kOutput), Content(clean_.fs(), kOutput));
      }
    }
  }
}

TEST_F(PostFaultTest, OpenFailureOfEachFile) {
  struct Case {
    std::string file;
    Status::Code code;
    const char* warning;  // the warning box's text before the name, or none
    const char* message;  // the message line reported instead, or none
    bool output_exists;   // the output was written (the run went on)
  };
  const Case cases[] = {
      {kMain, Status::Code::kOpenFailed, texts::kCannotOpenForRead, nullptr, false},
      {kOutput, Status::Code::kOpenFailed, texts::kCannotOpenForWrite, nullptr, false},
      {kError, Status::Code::kOpenFailed, texts::kCannotOpenForWrite, nullptr, false},
      {kIncl, Status::Code::kOk, nullptr, texts::kInclMissing, true},
      {kIncn, Status::Code::kOk, nullptr, texts::kIncnMissing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " cannot be opened");
    MemoryFileSystem::Faults faults;
    faults.fail_open.insert(c.file);
    const PostOutcome run = RunPost(faults, 1);
    EXPECT_EQ(run.status.code(), c.code);
    EXPECT_EQ(run.fs().open_files(), 0);
    const std::vector<std::string>& warnings = run.fx->host.warnings;
    if (c.warning != nullptr) {
      EXPECT_EQ(run.status.file(), c.file);
      EXPECT_EQ(run.status.errnum(), EACCES) << "the system's reason comes with the status";
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], c.warning + c.file);
      EXPECT_FALSE(run.fs().Exists(kError));
      EXPECT_TRUE(run.fx->host.report.empty());
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    if (c.message != nullptr) {
      EXPECT_NE(Content(run.fs(), kError).find(c.message), std::string::npos);
    }
    EXPECT_EQ(run.fs().Exists(kOutput), c.output_exists);
    if (c.code != Status::Code::kOk) {
      EXPECT_EQ(Content(run.fs(), kOutput), "");
    }
  }
}

// ---------------------------------------------------------------- pri run

const std::string kMail = "dir/MAIL.TXT";
const std::string kReply = "dir/MAIL.OUT";

std::string MailText() {
  return Sjis("山田さん\r\n> 見積書を添付します。\r\n>> 四月分の件\r\n>\r\n\r\n金額が違います。");
}

struct PriOutcome {
  std::unique_ptr<EngineFixture> fx = std::make_unique<EngineFixture>();
  Status status;
  const MemoryFileSystem& fs() const { return fx->fs; }
};

PriOutcome RunPri(const MemoryFileSystem::Faults& faults, size_t buffer,
                  const std::string& mail = MailText()) {
  PriOutcome out;
  EngineFixture& fx = *out.fx;
  SetJobDir(fx.engine, kDir);
  fx.engine.textBufferSize = buffer;
  fx.fs.faults() = faults;
  out.status = fx.RunPri(mail, "MAIL.TXT");
  return out;
}

PriOutcome RunPriOn(const std::string& mail) { return RunPri({}, kDefaultTextBufferSize, mail); }

class PriFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clean_ = RunPri({}, kDefaultTextBufferSize);
    ASSERT_TRUE(clean_.status.ok());
    ASSERT_FALSE(Content(clean_.fs(), kReply).empty());
  }

  void ExpectIoError(const PriOutcome& run, const std::string& file) {
    EXPECT_EQ(run.status.code(), Status::Code::kIoError);
    EXPECT_EQ(run.status.file(), file);
    EXPECT_NE(run.status.errnum(), 0);
    EXPECT_EQ(run.fs().open_files(), 0);
    EXPECT_TRUE(run.fx->host.warnings.empty());
    EXPECT_FALSE(run.fs().Exists(kReply)) << "a failed run leaves no output";
    const std::string got = Written(run.fs(), kReply);
    EXPECT_TRUE(IsPrefix(got, Content(clean_.fs(), kReply)))
        << "not the start of the run without the fault:\n"
        << got;
  }

  PriOutcome clean_;
};

TEST_F(PriFaultTest, TinyBuffersWriteTheSameFile) {
  for (const size_t buffer : kTinyBuffers) {
    const PriOutcome run = RunPri({}, buffer);
    ASSERT_TRUE(run.status.ok());
    EXPECT_EQ(Content(run.fs(), kReply), Content(clean_.fs(), kReply)) << buffer;
  }
}

TEST_F(PriFaultTest, ReadErrorAtEveryByte) {
  const size_t size = MailText().size();
  for (const size_t buffer : kTinyBuffers) {
    for (size_t at = 0; at <= size; ++at) {
      SCOPED_TRACE("byte " + std::to_string(at) + ", buffer " + std::to_string(buffer));
      MemoryFileSystem::Faults faults;
      faults.read_at[kMail] = at;
      const PriOutcome run = RunPri(faults, buffer);
      ExpectIoError(run, kMail);
      // Each whole line read before the fault was written, with its marker.
      const PriOutcome shorter = RunPriOn(WholeLinesBefore(MailText(), at));
      const std::string expected =
          CommonLines(Content(shorter.fs(), kReply), Content(clean_.fs(), kReply));
      EXPECT_TRUE(IsPrefix(expected, Written(run.fs(), kReply)))
          << "lines before the fault are missing:\n"
          << Written(run.fs(), kReply);
    }
  }
}

TEST_F(PriFaultTest, WriteErrorAtEveryByte) {
  const size_t size = Content(clean_.fs(), kReply).size();
  for (const size_t buffer : kTinyBuffers) {
    for (size_t at = 0; at < size; ++at) {
      SCOPED_TRACE("full after " + std::to_string(at) + " bytes, buffer " + std::to_string(buffer));
      MemoryFileSystem::Faults faults;
      faults.write_at[kReply] = at;
      const PriOutcome run = RunPri(faults, buffer);
      ExpectIoError(run, kReply);
      EXPECT_EQ(Written(run.fs(), kReply), Content(clean_.fs(), kReply).substr(0, at));
    }
  }
}

TEST_F(PriFaultTest, CloseErrorOfEachFile) {
  for (const std::string& file : {kMail, kReply}) {
    SCOPED_TRACE(file);
    MemoryFileSystem::Faults faults;
    faults.fail_close.insert(file);
    const PriOutcome run = RunPri(faults, 1);
    ExpectIoError(run, file);
    EXPECT_EQ(Written(run.fs(), kReply), Content(clean_.fs(), kReply));
  }
}

TEST_F(PriFaultTest, OpenFailureOfEachFile) {
  struct Case {
    std::string file;
    const char* warning;
  };
  const Case cases[] = {
      {kMail, texts::kCannotOpenForRead},
      {kReply, texts::kCannotOpenForWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MemoryFileSystem::Faults faults;
    faults.fail_open.insert(c.file);
    const PriOutcome run = RunPri(faults, 1);
    EXPECT_EQ(run.status.code(), Status::Code::kOpenFailed);
    EXPECT_EQ(run.status.file(), c.file);
    EXPECT_EQ(run.fs().open_files(), 0);
    ASSERT_EQ(run.fx->host.warnings.size(), 1u);
    EXPECT_EQ(run.fx->host.warnings[0], c.warning + c.file);
    EXPECT_EQ(run.status.errnum(), EACCES);
    EXPECT_FALSE(run.fs().Exists(kReply));
  }
}

}  // namespace
}  // namespace quillox
