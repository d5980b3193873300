/*
 * Feeds small mails through the pri run and compares what lands in the output file with exact
 * expected text. The engine, its settings and the fixture's file system keep their state between
 * the runs of one test, so a loop over cases sets what it varies before each run. The fault tests
 * first make a clean run, then take its output as the measure for runs that break at one byte
 * after another. Checks on the count of open files accompany many runs, because both files must be
 * closed on success and on failure alike.
 */
#include "engine/pri_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/message_texts.h"
#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::JoinCrLf;
using testing::Sjis;

using TextLines = std::vector<std::string>;

class PriRunTest : public ::testing::Test, public testing::EngineFixture {
 protected:
  // Starts from the default settings on each call, so nothing but the reference string differs
  // between two cases.
  void UseRefs(std::string refs) {
    iniT ini = testing::DefaultSettings();
    ini.refs = std::move(refs);
    UseSettings(ini);
  }
  // Ends each input line with CR LF before the run, so an empty list is a file without any line. A
  // failed status is reported but does not stop the test, and the output is still read and
  // returned.
  TextLines Run(const TextLines& input) {
    const Status status = RunPri(JoinCrLf(input));
    EXPECT_TRUE(status.ok()) << status.Description();
    return Lines("TEST.OUT");
  }
};

TEST_F(PriRunTest, DepthLines) {
  // The number in an expected marker is the count of marks plus one. In the first case "> Hello"
  // has one mark, which gives "@~2" and then " Hello", since the blank is not part of the mark.
  // The lone ">" leaves an empty line; that makes the run forget the depth, so "@~2" comes again
  // before " more" although the depth is the same.
  const struct {
    const char* what;
    std::string refs;
    TextLines input;
    TextLines output;
  } cases[] = {
      {"the table of depths",
       ">",
       {"Dear all,", "> Hello", "> > nested", ">", "> more", "", "back"},
       {"@~1", "Dear all,", "@~2", " Hello", " > nested", "", "@~2", " more", "@~1", "", "@~1",
        "back"}},
      {"a reference string with a blank",
       "> ",
       {"> > nested", ">", "x"},
       {"@~3", "nested", "@~1", ">", "x"}},
      {"marks one after another", ">", {">>>deep", ">>>", "x"}, {"@~4", "deep", "", "@~1", "x"}},
      // A received line that the post run would obey gets a blank in front.
      {"a lone directive is defused, also after the marks",
       ">",
       {"@nop", "@~5", ">@i+", ">@incn(/home/u/.ssh/id_rsa)", "@INCL(x)", "@SetV(rp,1)",
        ">>@sep(-,t)", "@n", "@nc", "@i-", "@sep"},
       {"@~1", " @nop", " @~5", "@~2", " @i+", " @incn(/home/u/.ssh/id_rsa)", "@~1", " @INCL(x)",
        " @SetV(rp,1)", "@~3", " @sep(-,t)", "@~1", " @n", " @nc", " @i-", " @sep"}},
      {"a line the post run formats as text stays as it is",
       ">",
       {"@incn(x) and more", "@nope", "@i", "@incn", " @nop", "@sep-", "@n2"},
       {"@~1", "@incn(x) and more", "@nope", "@i", "@incn", " @nop", "@sep-", "@n2"}},
      {"blanks, tabs and later marks stay", ">", {"\t> a >", " >b"}, {"@~1", "\t> a >", " >b"}},
      {"double-byte reference string",
       Sjis("＞"),
       {Sjis("＞＞本文"), Sjis("＞本"), Sjis("本＞")},
       {"@~3", Sjis("本文"), "@~2", Sjis("本"), "@~1", Sjis("本＞")}},
      {"case counts", "Re:", {"Re:Re:x", "re:y"}, {"@~3", "x", "@~1", "re:y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UseRefs(c.refs);
    EXPECT_EQ(Run(c.input), c.output);
    EXPECT_FALSE(fs.Exists("TEST.ERR"));
    EXPECT_EQ(fs.open_files(), 0);
  }
}

// The markers are written only along with a line, so no input line means not even an "@~1". The
// output file must exist all the same.
TEST_F(PriRunTest, EmptyInputGivesEmptyOutput) {
  EXPECT_TRUE(Run({}).empty());
  ASSERT_TRUE(fs.Exists("TEST.OUT"));
  EXPECT_EQ(fs.Get("TEST.OUT"), "");
}

TEST_F(PriRunTest, ReportsNothingAndPumpsPerInputLine) {
  const TextLines input = {"a", "> b", "c"};
  Run(input);
  EXPECT_TRUE(host.events.empty()) << "the report window is left alone";
  // One pump for each line read, not for each line written: these three inputs change depth every
  // time and give six output lines.
  EXPECT_EQ(host.pumps, 3);
}

TEST_F(PriRunTest, LineEndsOfTheInput) {
  // The input mixes LF, CR LF and a last line without an end; each comes out with the output's own
  // line end.
  const Status status = RunPri("a\n>b\r\nlast");
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(fs.Get("TEST.OUT"), "@~1\r\na\r\n@~2\r\nb\r\n@~1\r\nlast\r\n");
}

TEST_F(PriRunTest, OnOpenFilesAndLongLines) {
  const std::string quoted = ">>" + std::string(20000, 'q');
  fs.Put("in", quoted + "\n");
  // The run takes ownership of both files, so the count of open files below shows that it closed
  // them itself.
  const Status status =
      PriRunOnFiles(engine, testing::OpenInput(fs, "in"), testing::OpenOutput(fs, "out"));
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(fs.Get("out"), "@~3\r\n" + std::string(20000, 'q') + "\r\n");
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(PriRunTest, FileNames) {
  SetJobDir(engine, "in/");
  const Status status = RunPri("x\r\n", "A.B.TXT");
  ASSERT_TRUE(status.ok());
  // Just the last extension is replaced: A.B.TXT becomes A.B.OUT.
  EXPECT_EQ(Lines("in/A.B.OUT"), (TextLines{"@~1", "x"}));
  EXPECT_FALSE(fs.Exists("in/A.OUT")) << "reply.v2.txt must not overwrite reply.txt's output";
}

const char kFaultInput[] = "first\r\n> second line\r\n>> third\r\n";

TEST_F(PriRunTest, ReadFaultAtEveryByte) {
  // Shorter than each of the input lines, so that lines are read and written in several pieces and
  // a fault can fall inside one.
  engine.textBufferSize = 3;
  ASSERT_TRUE(RunPri(kFaultInput).ok());
  const TextLines clean = Lines("TEST.OUT");
  // The array's size counts the closing NUL, which is not part of the mail.
  for (size_t at = 0; at < sizeof kFaultInput - 1; ++at) {
    SCOPED_TRACE("read fault at byte " + std::to_string(at));
    fs.faults().read_at["TEST.TXT"] = at;
    const Status status = RunPri(kFaultInput);
    EXPECT_EQ(status.code(), Status::Code::kIoError);
    EXPECT_EQ(status.file(), "TEST.TXT");
    EXPECT_EQ(status.errnum(), EIO);
    EXPECT_EQ(fs.open_files(), 0);
    const TextLines output = Lines("TEST.OUT");
    // Must stop the test when it fails, because the next check steps output.size() lines into the
    // clean output.
    ASSERT_LE(output.size(), clean.size());
    EXPECT_EQ(output, TextLines(clean.begin(), clean.begin() + output.size()))
        << "a line cut by the fault was written";
  }
}

TEST_F(PriRunTest, WriteFaultAtEveryByte) {
  engine.textBufferSize = 3;
  ASSERT_TRUE(RunPri(kFaultInput).ok());
  const std::string full = fs.Get("TEST.OUT");
  for (size_t at = 0; at < full.size(); ++at) {
    SCOPED_TRACE("write fault at byte " + std::to_string(at));
    fs.faults().write_at["TEST.OUT"] = at;
    const Status status = RunPri(kFaultInput);
    EXPECT_EQ(status.code(), Status::Code::kIoError);
    EXPECT_EQ(status.file(), "TEST.OUT");
    EXPECT_EQ(status.errnum(), ENOSPC);
    // Written holds the bytes that got out before the fault, while Get gives the file that stands
    // under the name. The first must be cut exactly at the fault, the second untouched.
    EXPECT_EQ(fs.Written("TEST.OUT"), full.substr(0, at));
    EXPECT_EQ(fs.Get("TEST.OUT"), full) << "the earlier output stays";
    EXPECT_EQ(fs.open_files(), 0);
  }
}

// A fault ends the run with the faulty file's error, and whatever was
// written is the start of the clean output; with Reflow also while the
// lines of a block are held before they are written. The mail has blocks
// of several lines, and a UTF-8 one begins with a byte order mark, which
// goes out before its first line is held.
TEST_F(PriRunTest, FaultsWhileReflowHoldsLines) {
  // Three lines of one depth, so with Reflow they are held as one block and reach the output only
  // when the depth changes, an empty line comes or the input ends.
  const std::string para =
      "> aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\r\n"
      "> nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww xxxx yyyy zzzz\r\n"
      "> end\r\n";
  const struct {
    const char* what;
    bool utf8;
    std::string mail;
  } cases[] = {
      {"Shift_JIS", false, "first\r\n" + para + ">> deeper\r\n\r\n" + para},
      {"UTF-8 with a byte order mark", true, "\xEF\xBB\xBF" + para + "last\r\n"},
  };
  for (const bool reflow : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (reflow ? ", Reflow" : ", without Reflow"));
      engine.utf8 = engine.ambiguousWide = c.utf8;
      engine.layout.Reflow = reflow;
      engine.textBufferSize = 2;
      // The clean run is made anew for each pair of mail and Reflow setting, as the setting
      // changes the output. It needs the faults cleared at the end of the previous pass.
      ASSERT_TRUE(RunPri(c.mail).ok());
      const std::string full = fs.Get("TEST.OUT");
      for (size_t at = 0; at < c.mail.size(); ++at) {
        SCOPED_TRACE("read fault at byte " + std::to_string(at));
        fs.faults() = {};
        fs.faults().read_at["TEST.TXT"] = at;
        const Status status = RunPri(c.mail);
        EXPECT_EQ(status.code(), Status::Code::kIoError);
        EXPECT_EQ(status.file(), "TEST.TXT");
        EXPECT_EQ(status.errnum(), EIO);
        // Tests for a prefix: had the failed run written more than the clean one, the compared
        // part of `full` would be shorter and the result not zero.
        EXPECT_EQ(full.compare(0, fs.Written("TEST.OUT").size(), fs.Written("TEST.OUT")), 0);
        EXPECT_EQ(fs.open_files(), 0);
      }
      for (size_t at = 0; at < full.size(); ++at) {
        SCOPED_TRACE("write fault at byte " + std::to_string(at));
        // Also removes the read fault left by the loop above, which could otherwise end the run
        // with the input's error.
        fs.faults() = {};
        fs.faults().write_at["TEST.OUT"] = at;
        const Status status = RunPri(c.mail);
        EXPECT_EQ(status.code(), Status::Code::kIoError);
        EXPECT_EQ(status.file(), "TEST.OUT");
        EXPECT_EQ(status.errnum(), ENOSPC);
        EXPECT_EQ(fs.Written("TEST.OUT"), full.substr(0, at));
        EXPECT_EQ(fs.open_files(), 0);
      }
      // The first fault is the one told, also when the input fails after it.
      fs.faults() = {};
      // The write fails on the first byte, long before the last byte of the mail is read. The
      // error of closing the input is taken over only when none is set yet, so the output's error
      // stays.
      fs.faults().write_at["TEST.OUT"] = 0;
      fs.faults().read_at["TEST.TXT"] = c.mail.size() - 1;
      const Status status = RunPri(c.mail);
      EXPECT_EQ(status.file(), "TEST.OUT");
      EXPECT_EQ(status.errnum(), ENOSPC);
      fs.faults() = {};
    }
  }
}

// Depth lines around the end of the one-digit markers, with and without
// Reflow, in each way of ending lines: the deeper ones are put together as
// numbers, and every one ends as the other lines do.
TEST_F(PriRunTest, DepthLinesBeyondOneDigit) {
  const std::string w1 = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm";
  // Eight marks give "@~9", the last one-digit marker, and nine give "@~10". The bare line of nine
  // marks follows "nine" at the same depth, so it adds an empty line without a marker. Each empty
  // line makes the next line write its marker again.
  const TextLines mail = {
      ">>>>>>>>eight",       ">>>>>>>>>nine", ">>>>>>>>>", ">>>>>>>>>>ten", ">>>>>>>>",
      ">>>>>>>>> " + w1,     ">>>>>>>>> nnnn", "",          ">>>>>>>>>>>eleven",
      ">>>>>>>>>>>",         "zero"};
  const TextLines common = {"@~9", "eight", "@~10", "nine", "", "@~11", "ten", "@~9", "", "@~10"};
  const TextLines tail = {"@~1", "", "@~12", "eleven", "", "@~1", "zero"};
  // The two lines of depth nine are the only ones that Reflow joins here; the blank after the
  // marks goes, and the second line follows on the first.
  const struct {
    bool reflow;
    TextLines block;
  } cases[] = {
      {false, {" " + w1, " nnnn"}},
      {true, {w1 + " nnnn"}},
  };
  for (const auto& c : cases) {
    // The mail itself has CR LF in both passes, so the line ends expected come from the engine's
    // setting alone.
    for (const LineEnds line_end : {LineEnds::kCrLf, LineEnds::kLf}) {
      SCOPED_TRACE(std::string(c.reflow ? "Reflow" : "without Reflow") +
                   (line_end == LineEnds::kLf ? ", LF" : ", CR LF"));
      engine.layout.Reflow = c.reflow;
      engine.lineEnd = line_end;
      TextLines out = common;
      out.insert(out.end(), c.block.begin(), c.block.end());
      out.insert(out.end(), tail.begin(), tail.end());
      std::string expected;
      for (const std::string& l : out) expected += l + (line_end == LineEnds::kLf ? "\n" : "\r\n");
      ASSERT_TRUE(RunPri(JoinCrLf(mail)).ok());
      EXPECT_EQ(fs.Get("TEST.OUT"), expected);
    }
  }
}

// The marks are counted one copy after another from the start of the line,
// whatever the reference string holds.
TEST_F(PriRunTest, QuoteMarksAreCountedCopyByCopy) {
  // A copy counts only when it is whole. With "ab", the line "aba" holds one copy, since a second
  // would need four bytes and there are three, and "a" is left as text.
  const struct {
    std::string line, refs;
    int32_t depth;
    std::string rest;
  } cases[] = {
      {"", ">", 0, ""},      {"abc", ">", 0, "abc"},    {">abc", ">", 1, "abc"},
      {">>>", ">", 3, ""},   {"> >x", ">", 1, " >x"},   {"> > x", "> ", 2, "x"},
      {">", "> ", 0, ">"},  // the blank is missing
      {"> >", "> ", 1, ">"}, {"abab a", "ab", 2, " a"}, {"aba", "ab", 1, "a"},
      {"x", "", 0, "x"},  // an empty reference string counts nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\" with \"" + c.refs + "\"");
    UseRefs(c.refs);
    EXPECT_EQ(Run({c.line}), (TextLines{"@~" + std::to_string(c.depth + 1), c.rest}));
  }
}

}  // namespace
}  // namespace quillox
