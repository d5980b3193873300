// Regression tests for faults found by fuzzing the engine: a read error in
// the middle of a line must end the run without acting on the part of the
// line that was read. (The real-file faults are tested with the platform's
// file system.)
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillox
