/*
 * Runs whole post jobs and compares the output file, the error file, the recorded report and the
 * returned status with what the directives call for. Most tests hand their text to RunPost and
 * read the results back by name from a file system in memory; one passes open files instead. The
 * fault tests make a read, a write or a close fail at a chosen place. Files of earlier runs stay
 * in the file system, and several checks rely on that.
 */
#include "engine/post_run.h"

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

// rp 30 with room on both sides, so that short lines of text give no
// message; one blank of indentation per level keeps deep levels readable.
iniT RunSettings() {
  iniT ini = testing::DefaultSettings();
  ini.rp = 30;
  ini.rpa = 5;
  ini.rpm = 30;
  ini.inds = 1;
  return ini;
}

class PostRunTest : public ::testing::Test, public testing::EngineFixture {
 protected:
  PostRunTest() { UseSettings(RunSettings()); }
};

struct DispatchCase {
  const char* what;
  TextLines input;
  TextLines output;
  TextLines errors;  // message lines after "TEST.MPP", without the file name
};

// Each row is a full job with a fresh state, so level, numbers, quoting and @nop mode do not pass
// from one row to the next.
TEST_F(PostRunTest, Dispatch) {
  const std::string nop_at_end = texts::kNopAtEnd;
  // In the numbering row @i- zeroes the count of the level it leaves, so the second inner list
  // starts at 1 again while the outer one goes on to 2. @~ and @~x hold no number and set the
  // quote depth to 0, while @~+2 converts to 2. In @nop mode, @nop with more text after it goes to
  // the wrapper, which drops the trailing blanks, and the mode stays on for the next line.
  const DispatchCase cases[] = {
      {"text is wrapped", {"hello  world  "}, {"hello  world"}, {}},
      {"@nop mode copies lines unchanged, directives included",
       {"@nop", "  keep\tthis  ", "@i+", "@n", "@sep", "@~2", "", "@nop", "x"},
       {"  keep\tthis  ", "@i+", "@n", "@sep", "@~2", "", "x"},
       {}},
      {"@nop in any case", {"@NOP", " a ", "@Nop", "b "}, {" a ", "b"}, {}},
      {"in @nop mode only the word @nop ends it",
       {"@nop", "@nop\t", "@nopx", "@nop", "c "},
       {"@nop\t", "@nopx", "c"},
       {}},
      {"@nop with a trailing blank is text", {"@nop ", "@i+", "a"}, {"@nop", " a"}, {}},
      {"@nop with a leading blank is text", {" @nop", "a "}, {" @nop", "a"}, {}},
      {"@nop with a tab is one token and text", {"@nop\t", "a "}, {"@nop", "a"}, {}},
      {"@nop and more text in @nop mode goes to the wrapper",
       {"@nop", "@nop   more  ", "a  b ", "@nop", "c "},
       {"@nop   more", "a  b ", "c"},
       {}},
      {"the file ends in @nop mode", {"a", "@nop", "b "}, {"a", "b "}, {"     3 : " + nop_at_end}},
      {"a lone @nop as last line", {"@nop"}, {}, {"     1 : " + nop_at_end}},
      {"lone directive tokens only",
       {"@i+ ", "a", " @i+", "b", "@I+", "c"},
       {"@i+", "a", " @i+", "b", " c"},
       {}},
      {"a directive word with more tokens is text",
       {"@n text", "@i+ @i+", "x"},
       {"@n text", "@i+ @i+", "x"},
       {}},
      {"numbering",
       {"@n", "text", "@i+", "@n", "text", "@i-", "@n", "text", "@i+", "@n", "text"},
       {" 1. text", "  1. text", " 2. text", "  1. text"},
       {}},
      {"@nc restarts every level",
       {"@n", "a", "@n", "b", "@i+", "@nc", "@n", "c", "@i-", "@n", "d"},
       {" 1. a", " 2. b", "  1. c", " 1. d"},
       {}},
      {"the number waits for the next text line", {"@n", "@~0", "@i+", "@i-", "x"}, {" 1. x"}, {}},
      {"the number is used up by one text line", {"@n", "a", "b"}, {" 1. a", "b"}, {}},
      {"@~ forms",
       {"@~2", "a", "@~", "b", "@~3", "c", "@~x", "d", "@~1", "e", "@~0", "f", "@~+2", "g"},
       {">>a", "b", ">>>c", "d", ">e", "f", ">>g"},
       {}},
      {"quoting lasts until changed", {"@~1", "a", "", "@i+", "b"}, {">a", ">", " >b"}, {}},
      {"quoting and a number",
       {"@~1", "@n", "a"},
       {"a"},
       {"     3 : " + std::string(texts::kQuoteAndNumber) + " output = 0"}},
      {"a word beginning with @ that names no directive",
       {"@foo", "@NOPE", "@", "@n2"},
       {"@foo", "@NOPE", "@", "@n2"},
       {}},
      {"@sep alone and in capitals",
       {"@sep", "@SEP"},
       {std::string(30, '-'), std::string(30, '-')},
       {}},
      {"an empty line", {""}, {""}, {}},
      {"a zero byte ends the line for the wrapper", {std::string("a \0b", 4)}, {"a"}, {}},
      {"a zero byte ends the line for the copy",
       {"@nop", std::string("a \0b", 4), "@nop"},
       {"a "},
       {}},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Status status = RunPost(JoinCrLf(c.input));
    EXPECT_TRUE(status.ok()) << status.Description();
    EXPECT_EQ(Lines("TEST.TXT"), c.output);
    TextLines errors;
    for (const std::string& e : c.errors) errors.push_back("TEST.MPP" + e);
    EXPECT_EQ(Lines("TEST.ERR"), errors);
    // The rows share one file system, so a TEST.ERR left by a row with messages must be removed by
    // the next row without any.
    EXPECT_EQ(fs.Exists("TEST.ERR"), !errors.empty());
    EXPECT_EQ(host.report, errors);
    EXPECT_EQ(fs.open_files(), 0);
  }
}

TEST_F(PostRunTest, LevelsStayWithin0And30) {
  // From level 0, 30 of the 31 @i+ count, and x is indented by 30 blanks. Of the 32 @i- that
  // follow, 30 lead back to 0 and two are ignored; had they counted, the single @i+ before z would
  // not reach level 1.
  TextLines input(31, "@i+");
  input.push_back("x");
  input.insert(input.end(), 31, "@i-");
  input.push_back("@i-");
  input.push_back("y");
  input.push_back("@i+");
  input.push_back("z");
  ASSERT_TRUE(RunPost(JoinCrLf(input)).ok());
  const TextLines expected = {std::string(30, ' ') + "x", "y", " z"};
  EXPECT_EQ(Lines("TEST.TXT"), expected);
  EXPECT_FALSE(fs.Exists("TEST.ERR"));
}

// Lines longer than any buffer: the line buffer grows, the text-file
// layer hands the line over in many pieces, and nothing is lost.
TEST_F(PostRunTest, LongLines) {
  engine.textBufferSize = 7;
  for (size_t words : {size_t{1666}, size_t{1667}, size_t{5000}}) {
    SCOPED_TRACE(std::to_string(words) + " words");
    std::string line;
    for (size_t i = 0; i < words; ++i) line += i % 2 ? "cd " : "ab ";
    line.pop_back();  // 4997, 5000 and 14999 bytes
    ASSERT_TRUE(RunPost("x\r\n" + line + "\r\ny\r\n").ok());
    const TextLines out = Lines("TEST.TXT");
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.front(), "x");
    EXPECT_EQ(out.back(), "y");
    std::string joined;
    // Only the lines between x and y are looked at. With 1666 words they are 166 lines of ten
    // words and a last one of six, which may be shorter than 29.
    for (size_t i = 1; i + 1 < out.size(); ++i) {
      // Ten words of two bytes and their blanks fill 29 of the 30 columns.
      const bool last = i + 2 == out.size();
      if (!last) {
        EXPECT_EQ(out[i].size(), 29u);
      }
      joined += out[i] + " ";
    }
    // Wrapping may change the blanks at line breaks, so both texts are compared without blanks; a
    // lost, doubled or misplaced word still shows.
    std::string without_blanks, expected;
    for (char c : joined)
      if (c != ' ') without_blanks += c;
    for (char c : line)
      if (c != ' ') expected += c;
    EXPECT_EQ(without_blanks, expected);
    EXPECT_FALSE(fs.Exists("TEST.ERR"));
  }
}

// A filter run on open files formats like a run on named files.
TEST_F(PostRunTest, OnOpenFiles) {
  fs.Put("in", "@i+\r\na  \r\n@nop\r\n");
  SetJobName(engine, "STDIN");
  auto in = testing::OpenInput(fs, "in");
  auto out = testing::OpenOutput(fs, "out");
  auto err = testing::OpenOutput(fs, "err");
  // The run takes over the three files and closes them, so their content can be read by name right
  // after it.
  const Status status = PostRunOnFiles(engine, std::move(in), std::move(out), std::move(err));
  ASSERT_TRUE(status.ok()) << status.Description();
  EXPECT_EQ(fs.Get("out"), " a\r\n");
  EXPECT_EQ(fs.Get("err"), "STDIN     3 : " + std::string(texts::kNopAtEnd) + "\r\n");
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(PostRunTest, EmptyInputGivesEmptyOutputAndNoErrorFile) {
  ASSERT_TRUE(RunPost("").ok());
  // The read loop never starts, yet closing the output still puts an empty file under its name.
  // The report is locked too, though no message ever showed it.
  ASSERT_TRUE(fs.Exists("TEST.TXT"));
  EXPECT_EQ(fs.Get("TEST.TXT"), "");
  EXPECT_FALSE(fs.Exists("TEST.ERR"));
  EXPECT_EQ(host.shows, 0);
  EXPECT_TRUE(host.locked);
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(PostRunTest, EndToEnd) {
  iniT ini = RunSettings();
  ini.rp = 20;
  ini.rpa = 3;
  ini.rpm = 6;
  ini.rs = Sjis("、。」");
  ini.re = Sjis("「");
  ini.inds = 4;
  UseSettings(ini);
  engine.TagJump = true;
  SetJobDir(engine, "mail/");
  // The input mixes CR LF, a lone LF and a last line without an end. Each must count as one line,
  // or the line numbers in the messages would shift.
  const std::string input = Sjis(
      "@~1\r\n"
      "彼は「今日は雨です。」と言った。\r\n"
      "@~0\n"
      "@n\r\n"
      "abcdefghijklmnopqrstuvwxyz and more\r\n"
      "@nop\r\n"
      "  as is\t\r\n"
      "@nop\r\n"
      "last line without an end");
  const Status status = RunPost(input, "A.B.MPP");
  ASSERT_TRUE(status.ok()) << status.Description();
  // With rp 20 the first line has 19 bytes before its 。 and 」; both are in rs, and the expected
  // line takes them along. The line that ends in "without an" fills the 20 columns exactly, so the
  // blank before "end" begins the next line.
  const TextLines output = {
      Sjis(">彼は「今日は雨です。」"),  // 23 bytes: too long
      Sjis(">と言った。"),
      " 1.",  // the word does not fit after the number
      "    abcdefghijklmnopqrstuvwxyz",
      "     and more",
      "  as is\t",
      "last line without an",
      " end",
  };
  EXPECT_EQ(Lines("mail/A.B.TXT"), output) << "the base name is the name before its last \".\"";
  const TextLines errors = {
      std::string("A.B.MPP    (2) : ") + texts::kLineTooLong + " output = 1",
      std::string("A.B.MPP    (5) : ") + texts::kLineTooShort + " output = 3",
      std::string("A.B.MPP    (5) : ") + texts::kLineTooLong + " output = 4",
  };
  EXPECT_EQ(Lines("mail/A.B.ERR"), errors);
  EXPECT_EQ(host.report, errors);
  EXPECT_EQ(host.shows, 1);
  EXPECT_EQ(host.sounds, 1);
  EXPECT_TRUE(host.locked);
  EXPECT_EQ(fs.open_files(), 0);
}

TEST_F(PostRunTest, ReportsOfAnEarlierJobAreGone) {
  ASSERT_TRUE(RunPost("@nop\r\n").ok());
  ASSERT_EQ(host.report.size(), 1u);
  ASSERT_TRUE(RunPost("a\r\n").ok());
  EXPECT_TRUE(host.report.empty());
  EXPECT_FALSE(host.visible);
  EXPECT_FALSE(fs.Exists("TEST.ERR")) << "the new run emptied and removed it";
}

TEST_F(PostRunTest, ErrorFileCannotBeCreated) {
  fs.Put("TEST.TXT", "earlier\r\n");
  // The error file is opened last, when input and output are already open. PostRun must close the
  // one and discard the other, or TEST.TXT would be replaced.
  fs.faults().fail_open.insert("TEST.ERR");
  const Status status = RunPost("a\r\n");
  EXPECT_EQ(status.code(), Status::Code::kOpenFailed);
  EXPECT_EQ(host.warnings, TextLines{std::string(texts::kCannotOpenForWrite) + "TEST.ERR"});
  EXPECT_EQ(fs.Get("TEST.TXT"), "earlier\r\n") << "the earlier output stays as it was";
  EXPECT_EQ(fs.open_files(), 0);
}

// An input of three text lines, one message and a copied stretch: a fault at
// any byte of any of the three files must end the run with that file's
// error, close everything and keep the error file.
const char kFaultInput[] =
    "first line\r\n"
    "abcdefghijklmnopqrstuvwxyz0123456789abcdefghij\r\n"
    "@nop\r\n"
    "copied\r\n"
    "@nop\r\n"
    "last\r\n";

struct FaultRun {
  Status status;
  TextLines output;
};

class PostRunFaultTest : public PostRunTest {
 protected:
  // With a buffer of 3 bytes the data passes in many small pieces, so faults strike while lines
  // are being handled and not only at the final flush.
  PostRunFaultTest() { engine.textBufferSize = 3; }

  // The lines of a run without faults.
  TextLines Clean() {
    EXPECT_TRUE(RunPost(kFaultInput).ok());
    return Lines("TEST.TXT");
  }

  // The status must keep the first error and the file it came from, whatever the closing of the
  // other files returns. The report is locked and the files are closed after a failure too.
  void ExpectEndedBy(const Status& status, const std::string& file, int errnum) {
    EXPECT_EQ(status.code(), Status::Code::kIoError);
    EXPECT_EQ(status.file(), file);
    EXPECT_EQ(status.errnum(), errnum);
    EXPECT_EQ(fs.open_files(), 0);
    EXPECT_TRUE(fs.Exists("TEST.ERR")) << "after an error the error file stays";
    EXPECT_TRUE(host.locked);
  }
};

// Whole lines come out before a read fault, never a line cut by it.
TEST_F(PostRunFaultTest, ReadFaultAtEveryByte) {
  const TextLines clean = Clean();
  ASSERT_EQ(clean.size(), 4u);
  for (size_t at = 0; at < sizeof kFaultInput - 1; ++at) {
    SCOPED_TRACE("read fault at byte " + std::to_string(at));
    fs.faults().read_at["TEST.MPP"] = at;
    const Status status = RunPost(kFaultInput);
    ExpectEndedBy(status, "TEST.MPP", EIO);
    const TextLines output = Lines("TEST.TXT");
    ASSERT_LE(output.size(), clean.size());
    // Any number of whole lines from the start is accepted, but a line cut short differs from its
    // clean counterpart.
    EXPECT_EQ(output, TextLines(clean.begin(), clean.begin() + output.size()));
  }
}

TEST_F(PostRunFaultTest, WriteFaultAtEveryByteOfTheOutput) {
  const TextLines clean = Clean();
  const std::string full = JoinCrLf(clean);
  for (size_t at = 0; at < full.size(); ++at) {
    SCOPED_TRACE("write fault at byte " + std::to_string(at));
    fs.faults().write_at["TEST.TXT"] = at;
    const Status status = RunPost(kFaultInput);
    ExpectEndedBy(status, "TEST.TXT", ENOSPC);
    // Written gives what reached the file before the fault, Get what stands under its name. The
    // bytes before the fault were taken, but the failed run discards them and the output of the
    // earlier run remains.
    EXPECT_EQ(fs.Written("TEST.TXT"), full.substr(0, at));
    EXPECT_EQ(fs.Get("TEST.TXT"), full) << "the earlier output stays";
  }
}

TEST_F(PostRunFaultTest, WriteFaultInTheErrorFile) {
  Clean();
  // The same input gives the same messages, so this length covers each byte that a later run would
  // write.
  const std::string messages = fs.Get("TEST.ERR");
  ASSERT_FALSE(messages.empty());
  for (size_t at = 0; at < messages.size(); ++at) {
    SCOPED_TRACE("write fault at byte " + std::to_string(at));
    fs.faults().write_at["TEST.ERR"] = at;
    const Status status = RunPost(kFaultInput);
    ExpectEndedBy(status, "TEST.ERR", ENOSPC);
  }
}

TEST_F(PostRunFaultTest, CloseFaults) {
  for (const char* name : {"TEST.MPP", "TEST.TXT", "TEST.ERR"}) {
    SCOPED_TRACE(name);
    // The assignment replaces the set, so one file fails in each round. The input causes a
    // message, so the error file is closed before the output and is already in place when TEST.TXT
    // fails.
    fs.faults().fail_close = {name};
    const Status status = RunPost(kFaultInput);
    ExpectEndedBy(status, name, EIO);
  }
}

TEST_F(PostRunFaultTest, NoMessageButAFaultStillKeepsTheErrorFile) {
  // The fault comes after "ab" but before the line end, so the line is not formatted and gives no
  // message. An empty error file is dropped only after a good run; here it must stay as the sign
  // of the failure.
  fs.faults().read_at["TEST.MPP"] = 2;
  const Status status = RunPost("ab\r\n");
  ExpectEndedBy(status, "TEST.MPP", EIO);
  EXPECT_EQ(fs.Get("TEST.ERR"), "");
}

}  // namespace
}  // namespace quillox
