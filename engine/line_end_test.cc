// The line ends of the files a job writes: CR LF, LF, or as the draft's
// first line ends.
#include <gtest/gtest.h>

#include <string>

#include "engine/job.h"
#include "engine/text_file.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::MemoryFileSystem;
using testing::Sjis;

// CR and LF made visible in a trace.
std::string Visible(std::string_view s) {
  std::string out;
  for (char c : s) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// The tests of whole jobs share these values, so that only the line end differs between their
// cases. The expected texts below were written for them: changing a number here may change where
// lines wrap or when a message is given.
JobSettings Settings(LineEnds line_end) {
  JobSettings s;
  s.ini.refs = ">";
  s.ini.rp = 10;
  s.ini.rpa = 3;
  s.ini.rpm = 10;
  s.ini.tabs = 4;
  s.ini.inds = 4;
  s.LineEnd = line_end;
  return s;
}

// Each case runs a whole job in memory and compares the bytes of the files it leaves. A Post job
// turns TEST.MPP into TEST.TXT and perhaps TEST.ERR; a Pri job turns MAIL.TXT into MAIL.OUT.
TEST(LineEndTest, OutputAndErrorFileOfPostAndPriJobs) {
  // A line too long to wrap (one token of 20) gives a message; the included
  // file's own line ends do not count.
  const std::string long_token(20, 'x');
  const struct {
    const char* what;
    LineEnds line_end;
    // In the kInput cases whose lines end differently, the first line decides for the rest: "aa
    // bb\n" followed by a token ending in CR LF must come out in LF throughout, message included.
    std::string draft;
    std::string output;
    std::string error;
  } cases[] = {
      {"CR LF whatever the draft", LineEnds::kCrLf, "aa bb\n" + long_token + "\n",
       "aa bb\r\n" + long_token + "\r\n", Sjis("TEST.MPP     2 : 行長が許容範囲を超えました output = 2\r\n")},
      {"LF whatever the draft", LineEnds::kLf, "aa bb\r\n" + long_token + "\r\n",
       "aa bb\n" + long_token + "\n", Sjis("TEST.MPP     2 : 行長が許容範囲を超えました output = 2\n")},
      {"the draft's LF", LineEnds::kInput, "aa bb\n" + long_token + "\r\n",
       "aa bb\n" + long_token + "\n", Sjis("TEST.MPP     2 : 行長が許容範囲を超えました output = 2\n")},
      {"the draft's CR LF", LineEnds::kInput, "aa bb\r\n" + long_token + "\n",
       "aa bb\r\n" + long_token + "\r\n",
       Sjis("TEST.MPP     2 : 行長が許容範囲を超えました output = 2\r\n")},
      {"an empty first line", LineEnds::kInput, "\r\naa\n", "\r\naa\r\n", ""},
      {"a draft without a line end", LineEnds::kInput, "aa", "aa\n", ""},
      {"an included file in CR LF", LineEnds::kInput, "aa\n@incl(PART.MPP)\n@incn(RAW.TXT)\n",
       "aa\nbb\ncc\n", ""},
      {"separator and nop lines", LineEnds::kLf, "@sep\r\n@nop\r\n raw\r\n@nop\r\n",
       "----------\n raw\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file system for each case keeps a TEST.ERR of an earlier case from being found by the
    // check below.
    MemoryFileSystem fs;
    fs.Put("PART.MPP", "bb\r\n");
    fs.Put("RAW.TXT", "cc\r\n");
    fs.Put("TEST.MPP", c.draft);
    testing::RecordingHost host;
    // A line that is too long is only reported: the job must still succeed in those cases. A
    // failure here leaves the whole test, so the later cases do not run.
    ASSERT_TRUE(RunJob(JobKind::kPost, Settings(c.line_end), "", "TEST.MPP", host, fs).ok());
    EXPECT_EQ(fs.Get("TEST.TXT"), c.output);
    // A missing error file and an empty one count as the same.
    EXPECT_EQ(fs.Exists("TEST.ERR") ? fs.Get("TEST.ERR") : "", c.error);
  }

  const struct {
    LineEnds line_end;
    // The "@~1" and "@~2" lines have no counterpart in the mail, yet must take the chosen line end
    // too.
    std::string mail;
    std::string output;
  } pri_cases[] = {
      {LineEnds::kCrLf, "a\n>b\n", "@~1\r\na\r\n@~2\r\nb\r\n"},
      {LineEnds::kLf, "a\r\n>b\r\n", "@~1\na\n@~2\nb\n"},
      {LineEnds::kInput, "a\n>b\r\n", "@~1\na\n@~2\nb\n"},
  };
  for (const auto& c : pri_cases) {
    SCOPED_TRACE(c.mail);
    MemoryFileSystem fs;
    fs.Put("MAIL.TXT", c.mail);
    testing::RecordingHost host;
    ASSERT_TRUE(RunJob(JobKind::kPri, Settings(c.line_end), "", "MAIL.TXT", host, fs).ok());
    EXPECT_EQ(fs.Get("MAIL.OUT"), c.output);
  }
}

TEST(LineEndTest, PeekLineEndLooksAheadWithoutTakingAnything) {
  const struct {
    std::string content;
    // The end expected when the first line fits the buffer. A CR counts only right before an LF:
    // "a\rb\n" gives "\n", and "a\r" gives nothing.
    std::string end;
  } cases[] = {
      {"ab\r\ncd\n", "\r\n"}, {"ab\ncd\r\n", "\n"},  {"\n", "\n"},      {"\r\n", "\r\n"},
      {"a\rb\n", "\n"},       {"abc", ""},           {"", ""},          {"a\r", ""},
      {"a\r\rb\r\n", "\r\n"},
      // Longer than the default buffer holds at first: it grows to look.
      {std::string(3 * FileBuffer::kFirstSize, 'x') + "\r\nb\n", "\r\n"},
  };
  // Small buffers split a CR LF between two reads, or hold less than the
  // first line (then no line end is seen).
  for (const auto& c : cases) {
    for (size_t size : {size_t{2}, size_t{3}, size_t{4}, kDefaultTextBufferSize}) {
      SCOPED_TRACE(Visible(c.content) + ", buffer of " + std::to_string(size));
      MemoryFileSystem fs;
      fs.Put("in", c.content);
      TextReader r;
      r.Attach(testing::OpenInput(fs, "in"), "in", size);
      const std::string_view end = r.PeekLineEnd();
      const size_t first_line = c.content.find('\n');
      // An LF at index i needs a buffer of i + 1 bytes. In "ab\r\ncd\n" it stands at 3, so sizes 2
      // and 3 see no line end and size 4 sees CR LF.
      const bool fits = first_line == std::string::npos || first_line < size;
      EXPECT_EQ(std::string(end), fits ? c.end : "");
      // Everything is still there for the lines.
      std::string all, line;
      while (!r.AtEnd()) {
        r.ReadLine(line);
        // The bar closes each line, so that an empty line still shows: "\n" reads as "|", an empty
        // file as nothing.
        all += line + "|";
      }
      std::string expected;
      for (size_t at = 0; at < c.content.size();) {
        size_t nl = c.content.find('\n', at);
        if (nl == std::string::npos) nl = c.content.size();
        std::string piece = c.content.substr(at, nl - at);
        // One CR goes, and only before an LF: "a\r\rb\r\n" gives "a\r\rb|", while "a\r" keeps its
        // CR.
        if (nl < c.content.size() && !piece.empty() && piece.back() == '\r') piece.pop_back();
        expected += piece + "|";
        // After a final LF this equals the size and ends the loop, so no empty last line is
        // expected.
        at = nl + 1;
      }
      EXPECT_EQ(all, expected);
      EXPECT_TRUE(r.Close().ok());
    }
  }
}

// With kInput the job must look at the draft's first line end. A fault there has to come back as
// an I/O error, not pass for a draft without a line end, which would be written with LF.
TEST(LineEndTest, AReadFaultWhileLookingAheadEndsTheRun) {
  MemoryFileSystem fs;
  fs.Put("TEST.MPP", "aa\r\nbb\r\n");
  fs.faults().read_at["TEST.MPP"] = 1;
  testing::RecordingHost host;
  const Status status =
      RunJob(JobKind::kPost, Settings(LineEnds::kInput), "", "TEST.MPP", host, fs);
  EXPECT_EQ(status.code(), Status::Code::kIoError);
}

}  // namespace
}  // namespace quillox
