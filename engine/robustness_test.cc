// Regression tests for faults found by fuzzing the engine: a read error in
// the middle of a line must end the run without acting on the part of the
// line that was read; memory that runs out on a gigantic line ends the run
// with the file and the line named. (The real-file faults are tested with
// the platform's file system.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/message_texts.h"
#include "engine/post_run.h"
#include "engine/pri_run.h"
#include "engine/run_state.h"
#include "engine/text_file.h"
#include "testing/engine_fixture.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::EngineFixture;
using testing::Sjis;

// ------------------------------------------------- read error inside a line

struct CutLineCase {
  const char* what;
  bool pri;
  std::string input;
  std::string cut_after;  // the read fails at the byte after this text
  std::string output;     // what the run leaves in its output file
};

TEST(ReadErrorInsideLine, TheReadPartOfTheLineIsNotUsed) {
  const CutLineCase cases[] = {
      // "@sep(=,Ti" alone would be a valid separator with the title Ti.
      {"post: a separator cut in its title", false, "aaaa\r\n@sep(=,Title,c,20)\r\n",
       "aaaa\r\n@sep(=,Ti", "aaaa\r\n"},
      // The first half of a double-byte character must not reach the output.
      {"post: text cut inside a double-byte character", false, Sjis("前の行\r\n日本語の行\r\n"),
       Sjis("前の行\r\n日本").append("\x8c"), Sjis("前の行\r\n")},
      // "> quo" would be written as a line "quo" after an "@~2" line.
      {"pri: a quoted line cut", true, "first\r\n> quoted\r\n", "first\r\n> quo",
       "@~1\r\nfirst\r\n"},
  };
  for (const CutLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.input.compare(0, c.cut_after.size(), c.cut_after), 0);
    EngineFixture fx;
    fx.engine.textBufferSize = 1;
    const std::string name = c.pri ? "IN.TXT" : "IN.MPP";
    fx.fs.faults().read_at[name] = c.cut_after.size();
    const Status status = c.pri ? fx.RunPri(c.input, name) : fx.RunPost(c.input, name);
    EXPECT_EQ(status.code(), Status::Code::kIoError);
    EXPECT_EQ(status.file(), name);
    EXPECT_EQ(fx.fs.Written(c.pri ? "IN.OUT" : "IN.TXT"), c.output);
    EXPECT_FALSE(fx.fs.Exists(c.pri ? "IN.OUT" : "IN.TXT")) << "a failed run keeps no output";
    EXPECT_EQ(fx.fs.open_files(), 0);
    if (!c.pri) {
      EXPECT_EQ(fx.fs.Get("IN.ERR"), "") << "nothing is reported about the cut line";
    }
  }
}

TEST(ReadErrorInsideLine, AnIncludedLineCutIsNotFormatted) {
  EngineFixture fx;
  fx.engine.textBufferSize = 1;
  fx.fs.Put("A.MPP", "first\r\nincluded text\r\n");
  fx.fs.faults().read_at["A.MPP"] = std::string("first\r\nincluded te").size();
  const Status status = fx.RunPost("@incl(A.MPP)\r\nafter\r\n", "IN.MPP");
  EXPECT_EQ(status.code(), Status::Code::kIoError);
  EXPECT_EQ(status.file(), "A.MPP");
  EXPECT_EQ(fx.fs.Written("IN.TXT"), "first\r\n");
  EXPECT_FALSE(fx.fs.Exists("IN.TXT")) << "a failed run keeps no output";
  EXPECT_EQ(fx.fs.Get("IN.ERR"), "");
  EXPECT_EQ(fx.fs.open_files(), 0);
}

// ------------------------------------------- memory that runs out on a line

// Files of the memory file system, except that delivering byte `at` of
// `name` fails as an allocation does when a gigantic line outgrows memory.
class MemoryRunsOut : public FileSystemWrapper {
 public:
  MemoryRunsOut(FileSystem& fs, std::string name, size_t at)
      : FileSystemWrapper(fs), name_(std::move(name)), at_(at) {}
  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override {
    const Status status = target().OpenForRead(name, file);
    if (status.ok() && name == name_) *file = std::make_unique<Input>(std::move(*file), at_);
    return status;
  }

 private:
  class Input : public InputFile {
   public:
    Input(std::unique_ptr<InputFile> file, size_t at) : file_(std::move(file)), left_(at) {}
    Status Read(char* buf, size_t n, size_t* got) override {
      if (left_ == 0) throw std::bad_alloc();
      const Status status = file_->Read(buf, std::min(n, left_), got);
      left_ -= *got;
      return status;
    }
    Status Close() override { return file_->Close(); }

   private:
    std::unique_ptr<InputFile> file_;
    size_t left_;
  };
  std::string name_;
  size_t at_;
};

TEST(MemoryRunsOut, TheRunEndsNamingTheFileAndTheLineWithEveryFileClosed) {
  struct Case {
    std::string what;
    bool pri;
    std::string failing;  // the file whose line is too long
    size_t at;            // bytes of it that arrive
    std::string file;     // named in the status
    int32_t line;
  };
  const Case cases[] = {
      {"post, the main file", false, "dir/IN.MPP", 20, "dir/IN.MPP", 3},
      {"post, inside an @incl", false, "dir/A.MPP", 10, "dir/A.MPP", 2},
      {"pri", true, "dir/IN.TXT", 9, "dir/IN.TXT", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngineFixture fx;
    fx.engine.textBufferSize = 1;
    MemoryRunsOut fs(fx.fs, c.failing, c.at);
    Engine e(fx.host, fs);
    e.orgIni = e.curIni = testing::DefaultSettings();
    e.PriFileOutExt = ".OUT";
    e.PostFileOutExt = ".TXT";
    e.ErrorFileOutExt = ".ERR";
    SetJobDir(e, "dir/");
    fx.fs.Put("dir/A.MPP", "first\r\nthe gigantic line");
    fx.fs.Put("dir/TEST.TXT", "earlier\r\n");
    Status status;
    if (c.pri) {
      fx.fs.Put("dir/IN.TXT", "a\r\n> b\r\nthe gigantic line\r\n");
      SetJobName(e, "IN.TXT");
      status = PriRun(e);
      EXPECT_FALSE(fx.fs.Exists("dir/IN.OUT"));
    } else {
      fx.fs.Put("dir/IN.MPP", "a\r\n@incl(A.MPP)\r\nthe gigantic line\r\n");
      SetJobName(e, "IN.MPP");
      status = PostRun(e);
      EXPECT_FALSE(fx.fs.Exists("dir/IN.TXT"));
      EXPECT_TRUE(fx.fs.Exists("dir/IN.ERR")) << "the failure is visible";
      EXPECT_EQ(e.jobName, "IN.MPP");
    }
    EXPECT_EQ(status.code(), Status::Code::kIoError);
    EXPECT_EQ(status.errnum(), ENOMEM);
    EXPECT_EQ(status.file(), c.file);
    EXPECT_EQ(status.line(), c.line);
    EXPECT_EQ(fx.fs.open_files(), 0);
    EXPECT_EQ(fx.fs.Get("dir/TEST.TXT"), "earlier\r\n");
  }
}

}  // namespace
}  // namespace quillox
