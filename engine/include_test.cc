// The include directives @incn( and @incl(, as whole post runs on
// in-memory files, and once on a real disk with Shift_JIS names.
#include "engine/include.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/directive_test_util.h"
#include "engine/post_run.h"

namespace quillox {
namespace {

using testing::DirectiveTest;
using testing::JoinCrLf;
using testing::Msg;
using testing::Sjis;
namespace expected = testing::expected;
using LineList = std::vector<std::string>;

const std::string kLongWord = "abcdefghijklmnopqrstuvwxyz";  // 26 bytes: too long at rp 20

using IncludeTest = DirectiveTest;

// ------------------------------------------------------------- names

TEST(IncludeNameTest, TakesTheBytesBetweenTheParentheses) {
  struct Case {
    std::string token;
    std::string name;
  };
  const Case cases[] = {
      {"@incn(PART.TXT)", "PART.TXT"},
      {"@INCL(Part.txt)", "Part.txt"},      // case kept
      {"@incn( PART.TXT )", " PART.TXT "},  // blanks kept
      {"@incn(\"A\")", "\"A\""},            // no quote removal
      {"@incn()", ""},
      {"@incn(PART.TXT", ""},  // no ")": empty
      {"@incn(", ""},
      {"@incn(a)b)", "a"},
      {"@incn(" + Sjis("表") + ")", Sjis("表")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("token: " + c.token);
    EXPECT_EQ(IncludeName(c.token), c.name);
  }
}

TEST(IncludePathTest, LoneBackslashesSeparateDirectories) {
  // 表 is 95 5C, ソ is 83 5C, 能 is 94 5C: each ends in the byte of "\".
  const std::string hyo = Sjis("表");
  const std::string so = Sjis("ソース");
  const std::string no = Sjis("能");
  ASSERT_EQ(hyo, "\x95\x5C");
  ASSERT_EQ(no, "\x94\x5C");
  struct Case {
    std::string dir;
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"/job/", "PART.TXT", "/job/PART.TXT"},
      {"/job/", "SUB\\PART.TXT", "/job/SUB/PART.TXT"},
      {"/job/", "A\\B\\C.TXT", "/job/A/B/C.TXT"},
      {"/job/", "SUB/PART.TXT", "/job/SUB/PART.TXT"},
      {"/job/", "\\ROOT.TXT", "/job//ROOT.TXT"},
      {"/job/", hyo + ".TXT", "/job/" + hyo + ".TXT"},
      {"/job/", so + "\\" + hyo + ".TXT", "/job/" + so + "/" + hyo + ".TXT"},
      {"/job/", no + "\\X.TXT", "/job/" + no + "/X.TXT"},
      // A lead byte as the last byte stands alone; one before "\" takes it.
      {"/job/", "A\x81", "/job/A\x81"},
      {"/job/", "A\x81\\B", "/job/A\x81\\B"},
      {"/job/", "", "/job/"},
      {"", "SUB\\P.TXT", "SUB/P.TXT"},
      // The directory is taken as it is.
      {"/a\\b/", "P", "/a\\b/P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dir: " + c.dir + " name: " + c.name);
    EXPECT_EQ(IncludePath(c.dir, c.name), c.path);
  }
}

// A name in a directive opens jobDir followed by the name in the file
// system's encoding, with lone backslashes as directory separators,
// whatever the including file.
TEST_F(IncludeTest, NamesOpenFilesRelativeToTheMainDirectory) {
  const std::string hyo = Sjis("表");
  const std::string so = Sjis("ソース");
  struct Case {
    std::string name;  // as written in @incn(
    std::string file;  // the file that must be copied
  };
  const Case cases[] = {
      {"SUB\\PART.TXT", "SUB/PART.TXT"},
      {hyo + ".TXT", "表.TXT"},
      {so + "\\" + hyo + ".TXT", "ソース/表.TXT"},
      {"A\\B\\C.TXT", "A/B/C.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    fs = testing::MemoryFileSystem();
    PutFile(c.file, "copied\r\n");
    const testing::JobResult r = Run({"@incn(" + c.name + ")"});
    EXPECT_EQ(r.out, LineList{"copied"});
    EXPECT_EQ(r.err, LineList{});
    EXPECT_EQ(OpenCount(c.file), 1);
  }
}

// ------------------------------------------------------------- @incn(

// The file is copied byte for byte: directives, tabs, trailing blanks, line
// ends of any kind and lines far longer than the line buffer. Each line
// written ends with CR LF, also a last line without a line end. The same
// with text buffers so small that every line comes in many pieces.
TEST_F(IncludeTest, IncnCopiesByteForByte) {
  std::string long_line;
  while (long_line.size() < 6000) long_line += "0123456789\t" + Sjis("日本") + " ";
  const std::string exactly_5000(5000, 'x');
  const std::string content = "a\tb  \r\n@sep\r\n@i+\n" + long_line + "\r\n" + exactly_5000 +
                              "\r\n\r\n" + Sjis("表示") + "\r\n  last";
  const LineList want = {"    before", "a\tb  ", "@sep",       "@i+",    long_line,
                         exactly_5000, "",       Sjis("表示"), "  last", "    after"};
  for (size_t buffer : {kDefaultTextBufferSize, size_t{7}, size_t{2}}) {
    SCOPED_TRACE("text buffer of " + std::to_string(buffer) + " bytes");
    engine.textBufferSize = buffer;
    PutFile("SUB/PART.TXT", content);
    const testing::JobResult r = Run({"@i+", "before", "@incn(SUB\\PART.TXT)", "after"});
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, LineList{});
  }
}

// The copy counts its output lines but leaves the file name and the line
// number of the including file alone.
TEST_F(IncludeTest, IncnCountsOutputLinesOnly) {
  PutFile("P.TXT", "one\r\n" + kLongWord + "\r\n");
  const testing::JobResult r = Run({"@incn(P.TXT)", kLongWord, "@incn(P.TXT)", kLongWord});
  EXPECT_EQ(r.out, (LineList{"one", kLongWord, kLongWord, "one", kLongWord, kLongWord}));
  // The copied long line gets no message: it is not formatted.
  EXPECT_EQ(r.err, (LineList{Msg("TEST.MPP", 2, expected::TooLong(), 3),
                             Msg("TEST.MPP", 4, expected::TooLong(), 6)}));
}

struct MissingCase {
  std::string line;     // line 2 of the main file
  std::string tried;    // the path that must have been tried
  std::string message;  // reported for TEST.MPP line 2
};

// A file that cannot be opened is reported with the including file's name
// and line; nothing is written and the run goes on. The job directory is a
// directory, so a name left empty by a missing ")" tries it and fails.
TEST_F(IncludeTest, FilesThatCannotBeOpenedAreReported) {
  fs.AddDirectory("/job/");
  fs.AddDirectory("/job/SUB");
  PutFile("PART.TXT", "part\r\n");
  const std::string incn = expected::IncnMissing();
  const std::string incl = expected::InclMissing();
  const MissingCase cases[] = {
      {"@incn(NONE.TXT)", "/job/NONE.TXT", incn},
      {"@incl(NONE.MPP)", "/job/NONE.MPP", incl},
      {"@incn(part.txt)", "/job/part.txt", incn},  // case matters
      // A blank before the name belongs to it.
      {"@incn( PART.TXT)", "/job/ PART.TXT", incn},
      {"@incl(PART.TXT )", "/job/PART.TXT ", incl},
      // No ")": the name is empty and the directory alone is tried.
      {"@incn(PART.TXT", "/job/", incn},
      {"@incl(PART.TXT", "/job/", incl},
      {"@incn()", "/job/", incn},
      // A directory is no file.
      {"@incn(SUB)", "/job/SUB", incn},
      {"@INCL(SUB)", "/job/SUB", incl},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE("line: " + c.line);
    const size_t reads_before = fs.reads().size();
    const testing::JobResult r = Run({"first", c.line, "last"});
    EXPECT_EQ(r.out, (LineList{"first", "last"}));
    EXPECT_EQ(r.err, LineList{Msg("TEST.MPP", 2, c.message)});
    // The main file, then the include.
    ASSERT_EQ(fs.reads().size(), reads_before + 2);
    EXPECT_EQ(fs.reads().back(), c.tried);
  }
}

TEST_F(IncludeTest, NameWithALeadingBlankOpensSuchAFile) {
  PutFile(" PART.TXT", "blank first\r\n");
  const testing::JobResult r = Run({"@incn( PART.TXT)"});
  EXPECT_EQ(r.out, LineList{"blank first"});
  EXPECT_EQ(r.err, LineList{});
}

TEST_F(IncludeTest, EmptyIncludedFilesGiveNothing) {
  PutFile("EMPTY.MPP", "");
  const testing::JobResult r = Run({"@incl(EMPTY.MPP)", "@incn(EMPTY.MPP)", kLongWord});
  EXPECT_EQ(r.out, LineList{kLongWord});
  // The name and the line number of the main file are back.
  EXPECT_EQ(r.err, LineList{Msg("TEST.MPP", 3, expected::TooLong(), 1)});
}

// ------------------------------------------------------------- @incl(

// The included file is formatted in place; its messages name it and its own
// line numbers, and the main file's messages go on from the @incl line.
// Output line numbers run on across the include.
TEST_F(IncludeTest, InclFormatsInPlaceAndNamesTheIncludedFile) {
  PutFile("CHAP1.MPP", JoinCrLf({"short", "@sep", kLongWord, "@sep(ab)"}));
  const testing::JobResult r = Run({"intro", "@incl(CHAP1.MPP)", kLongWord});
  EXPECT_EQ(r.out, (LineList{"intro", "short", std::string(20, '-'), kLongWord, kLongWord}));
  EXPECT_EQ(r.err, (LineList{
                       Msg("CHAP1.MPP", 3, expected::TooLong(), 4),
                       Msg("CHAP1.MPP", 4, expected::SepArg1()),
                       Msg("TEST.MPP", 3, expected::TooLong(), 5),
                   }));
}

// Lines longer than the 4999 bytes of the line buffer are formatted whole.
TEST_F(IncludeTest, InclWrapsLinesLongerThanTheLineBuffer) {
  std::string big;
  for (int i = 0; i < 600; ++i) big += (i == 0 ? "" : " ") + std::string("abcdefghi");
  ASSERT_EQ(big.size(), 5999u);
  PutFile("BIG.MPP", big + "\r\n");
  const testing::JobResult r = Run({"@incl(BIG.MPP)"});
  // At rp 20 two words and their blank (19 bytes) fill a line.
  EXPECT_EQ(r.out, LineList(300, "abcdefghi abcdefghi"));
  EXPECT_EQ(r.err, LineList{});
}

struct NameCase {
  std::string name;     // as written in @incl(
  std::string file;     // where it lies below /job/
  std::string in_msgs;  // the file name its messages carry
};

// A long name opens the right file and its messages name it whole, as
// written (a backslash included); a name beyond 255 bytes is named by its
// first whole characters.
TEST_F(IncludeTest, LongNamesAreNamedWholeInMessages) {
  const std::string long_name = std::string(240, 'L') + ".MPP";
  std::string japanese;
  for (int i = 0; i < 100; ++i) japanese += "表";
  const NameCase cases[] = {
      {"LONGCHAPTER01.MPP", "LONGCHAPTER01.MPP", "LONGCHAPTER01.MPP"},
      {"SUBDIR\\CHAPTER.MPP", "SUBDIR/CHAPTER.MPP", "SUBDIR\\CHAPTER.MPP"},
      {long_name, long_name, long_name},
      {Sjis("田中さんへの返信") + ".MPP", "田中さんへの返信.MPP",
       Sjis("田中さんへの返信") + ".MPP"},
      // 200 bytes of 表, "/", then 60 more: the cut at 255 keeps 表 whole.
      {Sjis(japanese) + "\\" + std::string(53, 'x') + Sjis("表") + ".MPP",
       japanese + "/" + std::string(53, 'x') + "表.MPP",
       Sjis(japanese) + "\\" + std::string(54 - 1, 'x')},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE("name: " + c.name);
    PutFile(c.file, kLongWord + "\r\n");
    const testing::JobResult r = Run({"@incl(" + c.name + ")", kLongWord});
    EXPECT_EQ(r.out, (LineList{kLongWord, kLongWord}));
    EXPECT_EQ(r.err, (LineList{Msg(c.in_msgs, 1, expected::TooLong(), 1),
                               Msg("TEST.MPP", 2, expected::TooLong(), 2)}));
  }
}

// Includes do not nest: an @incl( inside an included file is refused with a
// message, whatever it names, and the file is opened once only.
TEST_F(IncludeTest, NestedInclIsRefusedWithoutLooping) {
  PutFile("CHAP1.MPP", JoinCrLf({"one", "@incl(CHAP1.MPP)", "two", "@INCL(OTHER.MPP)",
                                 "@incl(NONE.MPP)", "@incl(CHAP1.MPP"}));
  PutFile("OTHER.MPP", "other\r\n");
  const testing::JobResult r = Run({"@incl(CHAP1.MPP)", "end"});
  EXPECT_EQ(r.out, (LineList{"one", "two", "end"}));
  const std::string nested = expected::InclNested();
  EXPECT_EQ(r.err, (LineList{Msg("CHAP1.MPP", 2, nested), Msg("CHAP1.MPP", 4, nested),
                             Msg("CHAP1.MPP", 5, nested), Msg("CHAP1.MPP", 6, nested)}));
  EXPECT_EQ(OpenCount("CHAP1.MPP"), 1);
  EXPECT_EQ(OpenCount("OTHER.MPP"), 0);
  EXPECT_EQ(OpenCount("NONE.MPP"), 0);
}

TEST_F(IncludeTest, MainFileIncludingItselfIsFormattedTwiceOnly) {
  const testing::JobResult r = Run({"top", "@incl(TEST.MPP)", "end"});
  EXPECT_EQ(r.out, (LineList{"top", "top", "end", "end"}));
  EXPECT_EQ(r.err, LineList{Msg("TEST.MPP", 2, expected::InclNested())});
}

// @incn( works inside an included file, relative to the main file's
// directory, and its failures name the included file.
TEST_F(IncludeTest, IncnInsideAnIncludedFile) {
  PutFile("SUB/CH.MPP", JoinCrLf({"@incn(PART.TXT)", "@incn(NONE.TXT)"}));
  PutFile("PART.TXT", "main dir\r\n");
  PutFile("SUB/PART.TXT", "sub dir\r\n");
  const testing::JobResult r = Run({"@incl(SUB\\CH.MPP)"});
  EXPECT_EQ(r.out, LineList{"main dir"});
  EXPECT_EQ(r.err, LineList{Msg("SUB\\CH.MPP", 2, expected::IncnMissing())});
  EXPECT_EQ(OpenCount("SUB/PART.TXT"), 0);
}

// The run state is shared: what the included file changes stays changed.
TEST_F(IncludeTest, StateChangedInsideStaysChanged) {
  PutFile("STATE.MPP", JoinCrLf({"@i+", "@n"}));
  PutFile("QUOTE.MPP", JoinCrLf({"@~1", "in"}));
  const testing::JobResult r =
      Run({"@incl(STATE.MPP)", "item", "@n", "next", "@i-", "@incl(QUOTE.MPP)", "out"});
  EXPECT_EQ(r.out, (LineList{"     1. item", "     2. next", ">in", ">out"}));
  EXPECT_EQ(r.err, LineList{});
}

// Every lone directive of DispatchLine works inside an included file too.
TEST_F(IncludeTest, DirectivesInsideAnIncludedFile) {
  PutFile("P.TXT", "copied @i+\r\n");
  PutFile("D.MPP",
          JoinCrLf({"@n",   "@nc", "@n",    "one",  "@i+",           "@n",           "two",
                    "@i-",  "@n",  "three", "@sep", "@sep(=,T,t,6)", "@incn(P.TXT)", "@setv(rp,8)",
                    "@sep", "@~2", "q",     "@~",   "@foo",          "@i+ text"}));
  const testing::JobResult r = Run({"@incl(D.MPP)"});
  EXPECT_EQ(r.out, (LineList{" 1. one", "     1. two", " 2. three", std::string(20, '-'), "T ====",
                             "copied @i+", std::string(8, '-'), ">>q", "@foo", "@i+ text"}));
  EXPECT_EQ(r.err, LineList{});
}

// @setv changes cross file borders both ways and stay after the include;
// inside @incn( nothing is carried out.
TEST_F(IncludeTest, SetvChangesCrossIncludes) {
  PutFile("V.MPP", JoinCrLf({"@sep", "@setv(tabs,8)", "@setv(rp,12)", "@setv(rp,x)"}));
  PutFile("N.TXT", "@setv(rp,5)\r\n");
  const testing::JobResult r =
      Run({"@setv(rp,10)", "@incl(V.MPP)", "@sep", "a\tb", "@incn(N.TXT)", "@sep"});
  EXPECT_EQ(r.out, (LineList{std::string(10, '-'), std::string(12, '-'), "a       b", "@setv(rp,5)",
                             std::string(12, '-')}));
  EXPECT_EQ(r.err, LineList{Msg("V.MPP", 4, expected::SetvRp1())});
  EXPECT_EQ(engine.curIni.rp, 12);
  EXPECT_EQ(engine.curIni.tabs, 8);
}

// ------------------------------------------------------------- @nop

// An included file that ends in @nop mode is reported with its own name and
// last line; the mode stays, so the main file's lines are copied until a
// lone @nop, an @incl( line among them.
TEST_F(IncludeTest, NopLeftOpenInAnIncludedFile) {
  PutFile("CHAP1.MPP", JoinCrLf({"@nop", "@i+", "text  line", "@sep(=,,c,3)", "  @sep"}));
  const testing::JobResult r =
      Run({"@incl(CHAP1.MPP)", "  copied\tas is  ", "@sep", "@incl(CHAP1.MPP)", "@nop", "after"});
  EXPECT_EQ(r.out, (LineList{"@i+", "text  line", "@sep(=,,c,3)", "  @sep", "  copied\tas is  ",
                             "@sep", "@incl(CHAP1.MPP)", "after"}));
  EXPECT_EQ(r.err, LineList{Msg("CHAP1.MPP", 5, expected::NopAtEnd())});
  EXPECT_EQ(OpenCount("CHAP1.MPP"), 1);
}

// Still open at the end of the main file: reported there too, after the
// included file's message.
TEST_F(IncludeTest, NopLeftOpenToTheEndIsReportedTwice) {
  PutFile("CHAP1.MPP", JoinCrLf({"x", "@nop"}));
  const testing::JobResult r = Run({"@incl(CHAP1.MPP)", "raw", "  raw"});
  EXPECT_EQ(r.out, (LineList{"x", "raw", "  raw"}));
  EXPECT_EQ(r.err, (LineList{Msg("CHAP1.MPP", 2, expected::NopAtEnd()),
                             Msg("TEST.MPP", 3, expected::NopAtEnd())}));
}

struct NopLineCase {
  std::string line;  // a line of the included file, in @nop mode
  LineList out;      // what it gives
};

// Inside an included file in @nop mode only a lone directive token other
// than @nop is copied unchanged; every other line is formatted.
TEST_F(IncludeTest, NopModeInsideAnIncludedFile) {
  PutFile("P.TXT", "part\r\n");
  const NopLineCase cases[] = {
      {"@i+", {"@i+"}},
      {"@SEP", {"@SEP"}},
      {"@sep(=,,c,3)", {"@sep(=,,c,3)"}},
      {"@setv(rp,5)", {"@setv(rp,5)"}},
      {"@incn(P.TXT)", {"@incn(P.TXT)"}},
      {"@incl(P.TXT)", {"@incl(P.TXT)"}},  // copied, not refused
      {"@~3", {"@~3"}},
      {"@unknown", {"@unknown"}},
      // Formatted: text, an empty line, a directive that is not alone.
      {"text", {"text"}},
      {"", {""}},
      {"a\tb", {"a   b"}},
      {"\t@i+", {"    @i+"}},
      {"@nop x", {"@nop x"}},
      {"@i+ ", {"@i+"}},
      {kLongWord, {kLongWord}},
  };
  for (const NopLineCase& c : cases) {
    SCOPED_TRACE("line: " + c.line);
    engine.curIni = engine.orgIni;
    PutFile("N.MPP", JoinCrLf({"@nop", c.line, "@NOP", "@sep(=,,c,3)"}));
    const testing::JobResult r = Run({"@incl(N.MPP)", "@sep(=,,c,4)"});
    LineList want = c.out;
    want.push_back("===");   // the included file's mode was closed again
    want.push_back("====");  // and the main file is not in @nop mode
    EXPECT_EQ(r.out, want);
    LineList messages;
    if (c.line == kLongWord) messages.push_back(Msg("N.MPP", 2, expected::TooLong(), 1));
    EXPECT_EQ(r.err, messages);
    EXPECT_EQ(engine.curIni, engine.orgIni) << "a copied @setv changed the settings";
  }
}

// ------------------------------------------------------------- errors

// An input error in an included file ends the run at once: the part of the
// line read before the error is not formatted (for @incn( it has been
// copied, but gets no line end), nothing after it is processed, every file
// is closed, and the error file stays to tell that the run failed.
TEST_F(IncludeTest, ReadErrorInAnIncludedFileEndsTheRun) {
  struct Case {
    std::string directive;
    std::string file;
    std::string output;  // the output file's bytes
  };
  const Case cases[] = {
      {"@incl(CH.MPP)", "/job/CH.MPP", "one\r\nabc\r\n"},
      {"@incn(CH.MPP)", "/job/CH.MPP", "one\r\nabc\r\nd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    fs = testing::MemoryFileSystem();
    PutFile("CH.MPP", "abc\r\ndef\r\nghi\r\n");
    fs.faults().read_at[c.file] = 6;  // "abc", CR LF and "d" arrive
    const Status status = RunPost(JoinCrLf({"one", c.directive, "two"}));
    EXPECT_EQ(status.code(), Status::Code::kIoError);
    EXPECT_EQ(status.file(), c.file);
    EXPECT_EQ(fs.open_files(), 0);
    EXPECT_EQ(fs.Written("/job/TEST.TXT"), c.output);
    EXPECT_FALSE(fs.Exists("/job/TEST.TXT")) << "a failed run writes no output";
    EXPECT_TRUE(fs.Exists("/job/TEST.ERR"));
    EXPECT_EQ(fs.Get("/job/TEST.ERR"), "");
  }
}

// A FileSystem that notes, at every flush of one output file, what that
// file holds by then.
class FlushWatchingFileSystem : public FileSystemWrapper {
 public:
  FlushWatchingFileSystem(testing::MemoryFileSystem& inner, std::string watched)
      : FileSystemWrapper(inner), inner_(inner), watched_(std::move(watched)) {}

  Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) override {
    const Status status = inner_.OpenForWrite(name, file);
    if (status.ok() && name == watched_) *file = std::make_unique<Watched>(std::move(*file), *this);
    return status;
  }

  std::vector<std::string> at_flush;

 private:
  class Watched : public OutputFile {
   public:
    Watched(std::unique_ptr<OutputFile> file, FlushWatchingFileSystem& fs)
        : file_(std::move(file)), fs_(fs) {}
    Status Write(const char* data, size_t n) override { return file_->Write(data, n); }
    Status Flush() override {
      fs_.at_flush.push_back(fs_.inner_.Written(fs_.watched_));
      return file_->Flush();
    }
    Status Close() override { return file_->Close(); }
    void Discard() override { file_->Discard(); }

   private:
    std::unique_ptr<OutputFile> file_;
    FlushWatchingFileSystem& fs_;
  };

  testing::MemoryFileSystem& inner_;
  std::string watched_;
};

// @incn( hands every piece it copies to the output file at once.
TEST(IncnFlushTest, EveryCopiedPieceReachesTheFile) {
  testing::MemoryFileSystem memory;
  FlushWatchingFileSystem fs(memory, "/job/TEST.TXT");
  testing::RecordingHost host;
  Engine e(host, fs);
  e.orgIni = e.curIni = testing::SmallSettings();
  e.PostFileOutExt = ".TXT";
  e.ErrorFileOutExt = ".ERR";
  SetJobDir(e, "/job/");
  SetJobName(e, "TEST.MPP");
  memory.Put("/job/TEST.MPP", JoinCrLf({"one", "@incn(P.TXT)"}));
  memory.Put("/job/P.TXT", "abc\r\ndef\r\n");
  ASSERT_TRUE(PostRun(e).ok());
  EXPECT_EQ(memory.Get("/job/TEST.TXT"), "one\r\nabc\r\ndef\r\n");
  const auto flushed = [&](const std::string& content) {
    for (const std::string& seen : fs.at_flush) {
      if (seen == content) return true;
    }
    return false;
  };
  EXPECT_TRUE(flushed("one\r\nabc")) << "the first piece was not flushed";
  EXPECT_TRUE(flushed("one\r\nabc\r\ndef")) << "the second piece was not flushed";
}

// ------------------------------------------------------------- real disk

std::string ReadDiskFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shift_JIS names on a real disk: the directory ソース and the files 表.TXT
// and 第一章.MPP hold bytes with the value of "\" as second bytes, and are
// reached through names with "\" as directory separator. The file system
// used takes the name bytes as they are, so the names on disk are the
// Names written in Shift_JIS inside a draft open the files of the disk,
// whose names are UTF-8; a Shift_JIS job's own directory is the file
// system's, characters code page 932 cannot hold included.
TEST(IncludeDiskTest, ShiftJisNamesOpenUtf8NamesOnDisk) {
  std::string base = std::filesystem::temp_directory_path().string();
  if (base.size() > 40) base = "/tmp";
  std::string templ = base + "/quillox-incl-XXXXXX";
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  templ += "/見積〜改訂 Café 文档";
  std::filesystem::create_directory(templ);
  const std::filesystem::path root(templ);
  const std::string so = Sjis("ソース");
  const std::string hyo = Sjis("表.TXT");
  const std::string chapter = Sjis("第一章.MPP");
  std::filesystem::create_directory(root / "ソース");
  {
    std::ofstream(root / "ソース" / "表.TXT", std::ios::binary) << "x\ty\r\n"
                                                                << Sjis("日本語") << "\r\n";
    std::ofstream(root / "ソース" / "第一章.MPP", std::ios::binary)
        << "@sep(=,,c,5)\r\n@incn(" << so << "\\" << hyo << ")\r\n";
    std::ofstream(root / "MAIN.MPP", std::ios::binary)
        << JoinCrLf({"@incn(" + so + "\\" + hyo + ")", "@incl(" + so + "\\" + chapter + ")",
                     "@incl(" + so + ")", "@incn(" + so + "\\" + Sjis("裏.TXT") + ")"});
  }

  testing::RecordingHost host;
  StdFileSystem fs;
  Engine e(host, fs);
  e.orgIni = e.curIni = testing::SmallSettings();
  e.PostFileOutExt = ".TXT";
  e.ErrorFileOutExt = ".ERR";
  SetJobDir(e, templ + "/");
  ASSERT_EQ(e.jobDir, templ + "/");
  SetJobName(e, "MAIN.MPP");
  const Status status = PostRun(e);
  EXPECT_TRUE(status.ok()) << status.file();
  EXPECT_TRUE(host.warnings.empty());

  EXPECT_EQ(testing::SplitCrLf(ReadDiskFile(root / "MAIN.TXT")),
            (LineList{"x\ty", Sjis("日本語"), "=====", "x\ty", Sjis("日本語")}));
  EXPECT_EQ(testing::SplitCrLf(ReadDiskFile(root / "MAIN.ERR")),
            (LineList{Msg("MAIN.MPP", 3, expected::InclMissing()),
                      Msg("MAIN.MPP", 4, expected::IncnMissing())}));
  std::error_code ec;
  std::filesystem::remove_all(root.parent_path(), ec);
}

}  // namespace
}  // namespace quillox
