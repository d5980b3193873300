// Separator lines written by @sep and @sep(, as whole post runs.
#include "engine/separator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/directive_test_util.h"
#include "engine/wrapper.h"

namespace quillox {
namespace {

using testing::DirectiveTest;
using testing::Msg;
using testing::Sjis;
namespace expected = testing::expected;

std::string Rep(size_t n, char c) { return std::string(n, c); }

using SeparatorTest = DirectiveTest;

struct LineCase {
  std::vector<std::string> input;  // the main file
  std::vector<std::string> out;    // every output line, exactly
};

void RunTable(DirectiveTest& t, const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE("input: " + testing::JoinCrLf(c.input));
    t.engine.curIni = t.engine.orgIni;
    const testing::JobResult r = t.Run(c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, std::vector<std::string>{});
  }
}

// rp is 20 and inds 4 (SmallSettings).
TEST_F(SeparatorTest, WritesLinesOfTheGivenWidth) {
  const std::string jp = Sjis("日本語");  // 6 bytes
  const std::vector<LineCase> cases = {
      {{"@sep"}, {Rep(20, '-')}},
      {{"@SEP"}, {Rep(20, '-')}},
      {{"@i+", "@i+", "@sep"}, {Rep(8, ' ') + Rep(12, '-')}},
      {{"@sep(=,Chapter 1,c,30)"}, {Rep(9, '=') + " Chapter 1 " + Rep(10, '=')}},
      {{"@sep(*,Note,t,20)"}, {"Note " + Rep(15, '*')}},
      {{"@sep(*,Note,b,20)"}, {Rep(15, '*') + " Note"}},
      {{"@sep(#,,t,10)"}, {Rep(10, '#')}},
      {{"@sep(#,,b,10)"}, {Rep(10, '#')}},
      {{"@sep(-," + jp + ",c,20)"}, {Rep(6, '-') + " " + jp + " " + Rep(6, '-')}},
      {{"@sep(-,ABCDEFGHIJ,c,8)"}, {" ABCDEFGHIJ "}},
      {{"@sep(-,x,c,9)"}, {"--- x ---"}},
      // Odd room: the extra fill character goes to the right.
      {{"@sep(-,x,c,10)"}, {"--- x ----"}},
      {{"@sep()"}, {Rep(20, '-')}},
      {{"@sep(,,,)"}, {Rep(20, '-')}},
      {{"@sep(-)"}, {Rep(20, '-')}},
      {{"@sep(=)"}, {Rep(20, '=')}},
      // The position letter is not case-sensitive; fill and title keep theirs.
      {{"@sep(-,T,C)"}, {Rep(8, '-') + " T " + Rep(9, '-')}},
      {{"@SEP(x,Tt,T,8)"}, {"Tt xxxxx"}},
      {{"@sep(x,Tt,B,8)"}, {"xxxxx Tt"}},
      {{"@sep(-,a,c,0)"}, {" a "}},
      // A title longer than the width: no fill, and the line is not trimmed.
      {{"@sep(-,ab,t,-5)"}, {"ab "}},
      {{"@sep(-,ab,b,1)"}, {" ab"}},
      // TextToNum takes leading blanks and a sign.
      {{"@sep(-,a,c, 40)"}, {Rep(18, '-') + " a " + Rep(19, '-')}},
      {{"@sep(-,a,c,+7)"}, {"-- a --"}},
      {{"@sep(-,,c,)"}, {Rep(20, '-')}},
      // The title is trimmed; then one pair of quotes comes off.
      {{"@sep(-,  Note\t ,t,10)"}, {"Note -----"}},
      {{"@sep(-,\" x \",c,20)"}, {Rep(7, '-') + "  x  " + Rep(8, '-')}},
      {{"@sep(-, \"a\" ,t,6)"}, {"a ----"}},
      {{"@sep(-,'q',b,6)"}, {"---- q"}},
      {{"@sep(-,\"a,b)c\",t,12)"}, {"a,b)c ------"}},
      {{"@sep(-,\"\",t,5)"}, {"-----"}},
      // Doubled quotes in the title are one quote each.
      {{"@sep(-,\"say \"\"hi\"\"\",t,14)"}, {"say \"hi\" -----"}},
      // A one-byte character of any kind fills: half-width katakana, "@".
      {{"@sep(\xB1,,c,4)"}, {"\xB1\xB1\xB1\xB1"}},
      {{"@sep(@,,c,3)"}, {"@@@"}},
      // A comma cannot be the fill: it ends the (empty) first argument.
      {{"@sep(,,c,5)"}, {"-----"}},
      // Indentation counts toward the width.
      {{"@i+", "@sep(=,T,t,10)"}, {"    T ===="}},
      {{"@i+", "@i+", "@i+", "@sep(-,,c,10)"}, {Rep(12, ' ')}},
      {{"@i+", "@i-", "@sep(-,,c,5)"}, {"-----"}},
  };
  RunTable(*this, cases);
}

TEST_F(SeparatorTest, WidthFollowsTheSettingsInForce) {
  engine.orgIni.rp = 33;
  engine.orgIni.inds = 3;
  const std::vector<LineCase> cases = {
      {{"@sep"}, {Rep(33, '-')}},
      {{"@sep(*)"}, {Rep(33, '*')}},
      {{"@i+", "@sep(*,,t)"}, {"   " + Rep(30, '*')}},
  };
  RunTable(*this, cases);
}

TEST_F(SeparatorTest, HugeWidthIsCutAtTheRepetitionLimit) {
  const testing::JobResult r = Run({"@sep(-,a,c,2147483647)"});
  ASSERT_EQ(r.out.size(), 1u);
  EXPECT_EQ(r.out[0], Rep(kMaxRepeatedBytes, '-') + " a " + Rep(kMaxRepeatedBytes, '-'));
  EXPECT_EQ(r.err, std::vector<std::string>{});
}

struct ErrorCase {
  std::string line;
  std::vector<std::string> messages;  // in order, for line 2 of TEST.MPP
};

// Each wrong call reports every wrong argument, in the order fill, position,
// width, count, and writes nothing. The line before it (@nc, which writes
// nothing) puts the call on line 2.
TEST_F(SeparatorTest, WrongArgumentsAreReportedInOrder) {
  const std::string a1 = expected::SepArg1();
  const std::string a3 = expected::SepArg3();
  const std::string a4 = expected::SepArg4();
  const std::string a5 = expected::SepTooMany();
  const ErrorCase cases[] = {
      {"@sep( -)", {a1}},  // the fill is not trimmed
      {"@sep(- )", {a1}},
      {"@sep(" + Sjis("ー") + ")", {a1}},  // a double-byte fill
      {"@sep(--,x)", {a1}},
      {"@sep(ab,t,x,y,z)", {a1, a3, a4, a5}},
      {"@sep(-,a,x,y,z)", {a3, a4, a5}},
      {"@sep(ab,,,,)", {a1, a5}},
      {"@sep(ab,,,y)", {a1, a4}},
      {"@sep(-,a,c,10,x)", {a5}},
      {"@sep(-,a,c,10,,,)", {a5}},
      {"@sep(-,t, c)", {a3}},  // the blank belongs to the argument
      {"@sep(-,t,c )", {a3}},
      {"@sep(-,a,cc)", {a3}},
      {"@sep(-,a," + Sjis("ｃ") + ")", {a3}},  // a full-width c
      {"@sep(-,a,c,40 )", {a4}},
      {"@sep(-,a,c,4x)", {a4}},
      {"@sep(-,a,c,1.5)", {a4}},
      {"@sep(-,a,c,2147483648)", {a4}},
      {"@sep(-,a,c,-)", {a4}},
      // A double quote opens a quoted section, so it cannot be a fill.
      {"@sep(\"\",t)", {a1}},
      {"@sep(\",t)", {a1}},
      // An apostrophe-quoted title with a comma is split by the parse: b'
      // becomes the position and c the width.
      {"@sep(-,'a,b',c)", {a3, a4}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE("line: " + c.line);
    engine.curIni = engine.orgIni;
    const testing::JobResult r = Run({"@nc", c.line});
    EXPECT_EQ(r.out, std::vector<std::string>{}) << "a refused call writes nothing";
    std::vector<std::string> lines;
    for (const std::string& m : c.messages) lines.push_back(Msg("TEST.MPP", 2, m));
    EXPECT_EQ(r.err, lines);
  }
}

// Messages carry the directive's line; a refused call does not count as an
// output line, so the wrapper's output line numbers stay right.
TEST_F(SeparatorTest, MessagesNameTheLineAndRefusedCallsWriteNothing) {
  const std::string word = "abcdefghijklmnopqrstuvwxyz";  // 26 bytes: too long
  const testing::JobResult r = Run({
      "@sep(ab)",
      "@sep(-,a,q)",
      word,
      "@sep(-,,c,5)",
      "@sep(-,,c,5,)",
      word,
  });
  EXPECT_EQ(r.out, (std::vector<std::string>{word, "-----", word}));
  EXPECT_EQ(r.err, (std::vector<std::string>{
                       Msg("TEST.MPP", 1, expected::SepArg1()),
                       Msg("TEST.MPP", 2, expected::SepArg3()),
                       Msg("TEST.MPP", 3, expected::TooLong(), 1),
                       Msg("TEST.MPP", 5, expected::SepTooMany()),
                       Msg("TEST.MPP", 6, expected::TooLong(), 3),
                   }));
}

// Only a lone token is a directive; nopMode copies the call unchanged.
TEST_F(SeparatorTest, OnlyLoneCallsAreCarriedOut) {
  const testing::JobResult r = Run({
      "@sep(=,,c,5) x",
      " @sep(=,,c,5)",
      "@nop",
      "@sep(=,,c,5)",
      "@sep",
      "@nop",
      "@sep(=,,c,5)",
      // A ")" cannot be the fill: it ends the token, and the line is text.
      "@sep())",
  });
  EXPECT_EQ(r.out, (std::vector<std::string>{"@sep(=,,c,5) x", " @sep(=,,c,5)", "@sep(=,,c,5)",
                                             "@sep", "=====", "@sep())"}));
  EXPECT_EQ(r.err, std::vector<std::string>{});
}

// WriteSeparator on its own, for what a run cannot reach directly: a
// position letter in capitals and a level whose indentation alone is wider
// than the line.
TEST(WriteSeparatorTest, PositionLetterIsLowered) {
  testing::MemoryFileSystem fs;
  testing::RecordingHost host;
  Engine e(host, fs);
  e.curIni = testing::SmallSettings();
  e.outFile.Attach(testing::OpenOutput(fs, "out"), "out");
  PostRunState state;
  WriteSeparator(e, "=", "T", 'T', 6, state);
  WriteSeparator(e, "=", "T", 'B', 6, state);
  WriteSeparator(e, "=", "T", 'C', 6, state);
  state.level = 30;
  WriteSeparator(e, "=", "", 'C', 6, state);
  EXPECT_EQ(state.outLine, 4);
  ASSERT_TRUE(e.outFile.Close().ok());
  EXPECT_EQ(testing::SplitCrLf(fs.Get("out")),
            (std::vector<std::string>{"T ====", "==== T", "= T ==", Rep(120, ' ')}));
}

}  // namespace
}  // namespace quillox
