/*
 * Checks the message line format, the report, the opening of files and the number and name
 * conversions against exact strings, counts and error numbers. The engine stands on a file system
 * kept in memory and a host that records its calls, and the tests read the effects back from those
 * two. Report tests call ResetReport before ReportMessage and read the error file only after their
 * last message. The conversion and name tests need no engine and run over tables of cases.
 */
#include "engine/messages.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <climits>
#include <string>
#include <vector>

#include "engine/message_texts.h"
#include "testing/engine_fixture.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"

namespace quillox {
namespace {

using testing::SplitCrLf;

// The number field is at least 6 wide in the plain form and 7 with tag jump: 12 gives four blanks
// and 12, or three blanks and (12). 12345 in its brackets fills the 7, so it touches the name, and
// wider numbers push the rest to the right. An out_no of -5 drops the output part just as -1 does,
// while 0 is printed.
TEST(FormatMessageLineTest, BothForms) {
  const std::string m = texts::kLineTooLong;
  const struct {
    const char* what;
    bool tag_jump;
    int32_t in_no, out_no;
    std::string line;
  } cases[] = {
      {"plain, with output line", false, 12, 15, "TEST.MPP    12 : " + m + " output = 15"},
      {"tag jump, with output line", true, 12, 15, "TEST.MPP   (12) : " + m + " output = 15"},
      {"plain, no output line", false, 12, -1, "TEST.MPP    12 : " + m},
      {"tag jump, no output line", true, 3, -1, "TEST.MPP    (3) : " + m},
      {"output line 0 is shown", false, 1, 0, "TEST.MPP     1 : " + m + " output = 0"},
      {"plain, five digits", false, 12345, -5, "TEST.MPP 12345 : " + m},
      {"plain, eight digits", false, 12345678, -1, "TEST.MPP 12345678 : " + m},
      {"tag jump, five digits", true, 12345, -1, "TEST.MPP(12345) : " + m},
      {"tag jump, eight digits", true, 12345678, -1, "TEST.MPP(12345678) : " + m},
      {"tag jump, the widest numbers", true, INT32_MIN, INT32_MAX,
       "TEST.MPP(-2147483648) : " + m + " output = 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FormatMessageLine(c.tag_jump, m, "TEST.MPP", c.in_no, c.out_no), c.line);
  }
}

// An engine with an open error file, which ReportMessage writes to. The file system and the host
// are declared before the engine, because members are built in that order and the engine is built
// from both.
class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    engine_.errFile.Attach(testing::OpenOutput(fs_, "TEST.ERR"), "TEST.ERR");
  }
  // The text of a file appears under its name only on closing, so this closes the error file first
  // and must come after the last message of a test.
  std::vector<std::string> ErrorLines() {
    EXPECT_TRUE(engine_.errFile.Close().ok());
    return SplitCrLf(fs_.Get("TEST.ERR"));
  }
  testing::MemoryFileSystem fs_;
  testing::RecordingHost host_;
  Engine engine_{host_, fs_};
};

TEST_F(ReportTest, FirstMessageShowsTheReportAndPlaysOnce) {
  ResetReport(engine_);
  EXPECT_TRUE(engine_.firstReport);
  ReportMessage(engine_, texts::kLineTooLong, "TEST.MPP", 12, 15);
  EXPECT_FALSE(engine_.firstReport);
  ReportMessage(engine_, texts::kNopAtEnd, "INC.TXT", 3, -1);
  LockReport(engine_);
  const std::vector<std::string> lines = {
      std::string("TEST.MPP    12 : ") + texts::kLineTooLong + " output = 15",
      std::string("INC.TXT     3 : ") + texts::kNopAtEnd,
  };
  EXPECT_EQ(host_.report, lines);
  EXPECT_EQ(ErrorLines(), lines);
  EXPECT_EQ(host_.shows, 1);
  EXPECT_EQ(host_.sounds, 1);
  // The report is shown and the sound played before the first line is appended. The second message
  // adds only an append, since the first one cleared firstReport.
  const std::vector<std::string> events = {"hide",   "clear",  "show", "sound",
                                           "append", "append", "lock"};
  EXPECT_EQ(host_.events, events);
}

TEST_F(ReportTest, TagJumpForm) {
  engine_.TagJump = true;
  ResetReport(engine_);
  ReportMessage(engine_, texts::kLineTooShort, "TEST.MPP", 12, 15);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{std::string("TEST.MPP   (12) : ") +
                                                   texts::kLineTooShort + " output = 15"});
}

TEST_F(ReportTest, ResetStartsANewJob) {
  ResetReport(engine_);
  ReportMessage(engine_, texts::kLineTooLong, "TEST.MPP", 1, 1);
  ResetReport(engine_);
  EXPECT_TRUE(host_.report.empty());
  EXPECT_FALSE(host_.visible);
  ReportMessage(engine_, texts::kLineTooLong, "TEST.MPP", 2, 2);
  // The host's counts run on over both jobs, so 2 means that the second reset set firstReport
  // again. The report holds one line because the first job's line was cleared.
  EXPECT_EQ(host_.shows, 2);
  EXPECT_EQ(host_.sounds, 2);
  EXPECT_EQ(host_.report.size(), 1u);
}

class OpenTest : public ::testing::Test {
 protected:
  testing::MemoryFileSystem fs_;
  testing::RecordingHost host_;
  Engine engine_{host_, fs_};
};

TEST_F(OpenTest, ReadWarnsWithTheName) {
  TextReader f;
  const Status opened = OpenForRead(engine_, f, "dir/MISSING.MPP");
  EXPECT_EQ(opened.code(), Status::Code::kOpenFailed);
  EXPECT_EQ(opened.file(), "dir/MISSING.MPP");
  EXPECT_EQ(opened.errnum(), ENOENT);
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(host_.warnings,
            std::vector<std::string>{std::string(texts::kCannotOpenForRead) + "dir/MISSING.MPP"});
  EXPECT_EQ(fs_.open_files(), 0);
}

TEST_F(OpenTest, QuietReadDoesNotWarn) {
  TextReader f;
  EXPECT_FALSE(OpenForReadQuiet(engine_, f, "MISSING.MPP").ok());
  EXPECT_TRUE(host_.warnings.empty());
  fs_.Put("A.MPP", "x\r\n");
  EXPECT_TRUE(OpenForReadQuiet(engine_, f, "A.MPP").ok());
  std::string line;
  f.ReadLine(line);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(f.Close().ok());
  EXPECT_EQ(fs_.open_files(), 0);
}

TEST_F(OpenTest, WriteReplacesAnExistingFileWhenClosed) {
  fs_.Put("OUT.TXT", "old content\r\n");
  TextWriter f;
  ASSERT_TRUE(OpenForWrite(engine_, f, "OUT.TXT").ok());
  f.WriteLine("new");
  // Written text stays apart from the named file until Close, so the old content is still found
  // here.
  EXPECT_EQ(fs_.Get("OUT.TXT"), "old content\r\n");
  EXPECT_TRUE(f.Close().ok());
  EXPECT_EQ(fs_.Get("OUT.TXT"), "new\r\n");
  EXPECT_TRUE(host_.warnings.empty());

  TextWriter discarded;
  ASSERT_TRUE(OpenForWrite(engine_, discarded, "OUT.TXT").ok());
  discarded.WriteLine("lost");
  discarded.Discard();
  EXPECT_EQ(fs_.Get("OUT.TXT"), "new\r\n");
  EXPECT_EQ(fs_.open_files(), 0);
}

TEST_F(OpenTest, WriteWarnsWhenTheFileCannotBeCreated) {
  // Two different reasons must come through in errnum: a directory that stands in the file's
  // place, and an injected fault that refuses the open.
  fs_.AddDirectory("dir/OUT.TXT");
  fs_.faults().fail_open.insert("nodir/OUT.TXT");
  TextWriter f;
  EXPECT_EQ(OpenForWrite(engine_, f, "dir/OUT.TXT").errnum(), EISDIR);
  EXPECT_EQ(OpenForWrite(engine_, f, "nodir/OUT.TXT").errnum(), EACCES);
  EXPECT_FALSE(f.is_open());
  const std::vector<std::string> warnings = {
      std::string(texts::kCannotOpenForWrite) + "dir/OUT.TXT",
      std::string(texts::kCannotOpenForWrite) + "nodir/OUT.TXT",
  };
  EXPECT_EQ(host_.warnings, warnings);
  EXPECT_FALSE(fs_.Exists("nodir/OUT.TXT"));
}

// Leading blanks and one sign directly before the digits are accepted; a blank after the sign or
// after the digits is not. 2147483647 still converts, while 2147483648 is refused and not wrapped
// to a negative number.
TEST(TextToNumTest, Cases) {
  const struct {
    std::string text;
    bool ok;
    int32_t n;
  } cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"007", true, 7},
      {"  42", true, 42},
      {"+5", true, 5},
      {"-5", true, -5},
      {"  -12", true, -12},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"42 ", false, 0},
      {"4 2", false, 0},
      {"- 5", false, 0},
      {"+-5", false, 0},
      {"abc", false, 0},
      {"12a", false, 0},
      {"1.5", false, 0},
      {"\xef\xbc\x91", false, 0},  // not Shift_JIS digits either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    // No row expects -777, so a failed conversion that still writes to n is noticed.
    int32_t n = -777;
    EXPECT_EQ(TextToNum(c.text, n), c.ok);
    EXPECT_EQ(n, c.ok ? c.n : -777) << "a failed conversion leaves n alone";
  }
}

TEST(NumToTextTest, Decimal) {
  EXPECT_EQ(NumToText(0), "0");
  EXPECT_EQ(NumToText(15), "15");
  EXPECT_EQ(NumToText(-3), "-3");
  EXPECT_EQ(NumToText(INT32_MAX), "2147483647");
  EXPECT_EQ(NumToText(INT32_MIN), "-2147483648");
}

// Only the last dot counts: A.B.MPP gives A.B, and .MPP gives an empty base. Byte 0x5C is a
// backslash in ASCII, but here it belongs to the name and must not be taken for a path separator.
TEST(BaseNameTest, BeforeTheLastDot) {
  const struct {
    std::string name, base;
  } cases[] = {
      {"README", "README"},
      {"A.B.MPP", "A.B"},
      {"reply.v2.mpp", "reply.v2"},
      {"notes.backup.mpp", "notes.backup"},
      {"TEST.MPP", "TEST"},
      {".MPP", ""},
      {"TEST.", "TEST"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},  // no dot: the whole name
      {"\x83\x5C.MPP", "\x83\x5C"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BaseName(c.name), c.base);
  }
}

}  // namespace
}  // namespace quillox
