#include "engine/wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/message_texts.h"
#include "testing/engine_fixture.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

// What one WrapLine call left behind.
struct Wrapped {
  std::vector<std::string> lines;
  std::vector<std::string> messages;  // the error file's lines
  PostRunState state;                 // after the call
  long pumps = 0;
};

constexpr int32_t kInLine = 7;

Wrapped Wrap(const iniT& ini, std::string_view line, PostRunState state = {}) {
  testing::MemoryFileSystem fs;
  testing::RecordingHost host;
  Engine e(host, fs);
  e.orgIni = e.curIni = ini;
  e.jobName = "TEST.MPP";
  e.firstReport = true;
  e.outFile.Attach(testing::OpenOutput(fs, "out"), "out");
  e.errFile.Attach(testing::OpenOutput(fs, "err"), "err");
  e.lineBuf.assign(line);
  e.lineBuf.push_back('\0');
  if (state.inLine == 0) state.inLine = kInLine;
  WrapLine(e, state);
  EXPECT_TRUE(e.outFile.Close().ok());
  EXPECT_TRUE(e.errFile.Close().ok());
  Wrapped w;
  w.lines = testing::SplitCrLf(fs.Get("out"));
  w.messages = testing::SplitCrLf(fs.Get("err"));
  EXPECT_EQ(host.report, w.messages);
  w.state = state;
  w.pumps = host.pumps;
  return w;
}

iniT Example() { return testing::WorkedExampleSettings(); }

// Changes to the example settings, named in the tables with designated
// initializers: Ini({.rp = 10, .rpm = 1}).
struct Changes {
  int32_t rp = 20, rpa = 3, rpm = 6;
  const char* rs = "、。」";  // UTF-8
  const char* re = "「";
  int32_t tabs = 4, inds = 4;
};

iniT Ini(const Changes& c) {
  iniT ini = Example();
  ini.rp = c.rp;
  ini.rpa = c.rpa;
  ini.rpm = c.rpm;
  ini.rs = Sjis(c.rs);
  ini.re = Sjis(c.re);
  ini.tabs = c.tabs;
  ini.inds = c.inds;
  return ini;
}

// The run state before the call; number -1 means no pending item number.
struct StateOf {
  int32_t level = 0, quote = 0, number = -1, written = 0;
};

PostRunState St(const StateOf& c) {
  PostRunState s;
  s.level = c.level;
  s.quoteDepth = c.quote;
  if (c.number >= 0) {
    s.numPending = true;
    s.numStack[s.level] = c.number;
  }
  s.outLine = c.written;
  return s;
}

enum class Kind { kTooLong, kTooShort, kQuoteAndNumber };

struct Message {
  Kind kind;
  int32_t out;  // output line number in the message
};

// The message line as the error file holds it (TagJump off, input line 7).
std::string MessageLine(const Message& m) {
  const char* text = m.kind == Kind::kTooLong    ? texts::kLineTooLong
                     : m.kind == Kind::kTooShort ? texts::kLineTooShort
                                                 : texts::kQuoteAndNumber;
  return std::string("TEST.MPP     7 : ") + text + " output = " + std::to_string(m.out);
}

struct OutLine {
  std::string text;  // UTF-8
  size_t bytes;      // its length in Shift_JIS
};

struct WrapCase {
  const char* what;
  iniT ini;
  PostRunState state;
  std::string input;  // UTF-8
  std::vector<OutLine> out;
  std::vector<Message> messages;
};

void Check(const WrapCase& c) {
  SCOPED_TRACE(std::string(c.what) + ": \"" + c.input + "\"");
  const Wrapped w = Wrap(c.ini, Sjis(c.input), c.state);
  std::vector<std::string> expected;
  for (const OutLine& o : c.out) {
    expected.push_back(Sjis(o.text));
    EXPECT_EQ(expected.back().size(), o.bytes) << "table: length of \"" << o.text << "\"";
  }
  EXPECT_EQ(w.lines, expected);
  std::vector<std::string> messages;
  for (const Message& m : c.messages) messages.push_back(MessageLine(m));
  EXPECT_EQ(w.messages, messages);
  EXPECT_EQ(w.state.outLine, c.state.outLine + static_cast<int32_t>(w.lines.size()));
  EXPECT_FALSE(w.state.numPending);
  EXPECT_EQ(w.pumps, static_cast<long>(w.lines.size())) << "one pump per output line";
}

const std::string kFox = "The quick brown fox jumps over the lazy dog again.";

// Every row of the worked examples: rp 20, rpa 3, rpm 6, rs 、。」, re 「.
TEST(WrapLineTest, WorkedExamples) {
  const Message long1{Kind::kTooLong, 1};
  // clang-format off
  const WrapCase cases[] = {
      {"closing bracket hangs", Example(), {},
       "彼は「今日は雨です。」と言った。あしたは晴れ。",
       {{"彼は「今日は雨です。」", 22}, {"と言った。あしたは晴", 20}, {"れ。", 4}}, {}},
      {"ASCII words", Example(), {}, kFox,
       {{"The quick brown fox", 19}, {"jumps over the lazy", 19}, {"dog again.", 10}}, {}},
      {"a blank that does not fit starts the next line", Ini({.rp = 19}), {}, kFox,
       {{"The quick brown fox", 19}, {" jumps over the", 15}, {"lazy dog again.", 15}}, {}},
      {"a blank in rs hangs and is trimmed", Ini({.rp = 19, .rs = "、。」 "}), {}, kFox,
       {{"The quick brown fox", 19}, {"jumps over the lazy", 19}, {"dog again.", 10}}, {}},
      {"the last token is added", Example(), {}, "aaaa bbbb cccc dddd e",
       {{"aaaa bbbb cccc dddd e", 21}}, {}},
      {"the last token makes the line too long", Example(), {}, "aaaa bbbb cccc dddd eeee",
       {{"aaaa bbbb cccc dddd eeee", 24}}, {long1}},
      {"the held bracket moves on", Example(), {}, "aaaa bbbb cccc ddd「eeee」",
       {{"aaaa bbbb cccc ddd", 18}, {"「eeee」", 8}}, {}},
      {"a word longer than the line", Example(), {}, "abcdefghijklmnopqrstuvwxyz and more",
       {{"", 0}, {"abcdefghijklmnopqrstuvwxyz", 26}, {" and more", 9}},
       {{Kind::kTooShort, 1}, {Kind::kTooLong, 2}}},
      {"tabs", Example(), {}, "x\ty\tz", {{"x   y   z", 9}}, {}},
      {"item number at level 1", Example(), St({.level = 1, .number = 3}),
       "one two three four five six seven",
       {{"     3. one two", 15}, {"        three four", 18}, {"        five six seven", 22}}, {}},
      {"quoted twice", Example(), St({.quote = 2}), "one two three four five six seven",
       {{">>one two three four", 20}, {">> five six seven", 17}}, {}},
      {"empty line, quoted", Example(), St({.quote = 1}), "", {{">", 1}}, {}},
      {"empty line after @n", Example(), St({.number = 1}), "", {{" 1.", 3}}, {}},
  };
  // clang-format on
  for (const WrapCase& c : cases) Check(c);
}

TEST(WrapLineTest, EdgeCases) {
  const Message long1{Kind::kTooLong, 1}, short1{Kind::kTooShort, 1};
  // With rp 10 (rpa 3, rpm 6) a line is too long from 13 bytes on and too
  // short up to 4.
  // clang-format off
  const WrapCase cases[] = {
      {"a token that exactly reaches rp stays", Ini({.rp = 10}), {}, "aaaa bbbbb c",
       {{"aaaa bbbbb", 10}, {" c", 2}}, {}},
      {"one byte more moves it; a short line at rp - rpm", Ini({.rp = 10}), {}, "aaaa bbbbbb c",
       {{"aaaa", 4}, {"bbbbbb c", 8}}, {short1}},
      {"one byte above rp - rpm is not short", Ini({.rp = 10}), {}, "aaaaa bbbbbb c",
       {{"aaaaa", 5}, {"bbbbbb c", 8}}, {}},
      {"the last short line of a paragraph is not reported", Ini({.rp = 10}), {}, "a",
       {{"a", 1}}, {}},
      {"rpa 0: a line of exactly rp is too long", Ini({.rp = 10, .rpa = 0}), {}, "aaaaa bbbb cc",
       {{"aaaaa bbbb", 10}, {" cc", 3}}, {long1}},
      {"rpa 1: a line of exactly rp is fine", Ini({.rp = 10, .rpa = 1}), {}, "aaaaa bbbb cc",
       {{"aaaaa bbbb", 10}, {" cc", 3}}, {}},
      {"held characters before the end of the input line stay", Example(), {}, "aaaa「「",
       {{"aaaa「「", 8}}, {}},
      {"several head-prohibited characters hang", Ini({.rpa = 10}), {},
       "aaaa bbbb cccc dddd。」ee ff", {{"aaaa bbbb cccc dddd。」", 23}, {"ee ff", 5}}, {}},
      {"no hanging while characters are held", Ini({.rp = 10}), {}, "aaaaaaaa「」b c",
       {{"aaaaaaaa", 8}, {"「」b c", 7}}, {}},
      {"hanging without held characters", Ini({.rp = 10}), {}, "aaaaaaaaa」b c",
       {{"aaaaaaaaa」", 11}, {"b c", 3}}, {}},
      {"a carried tab is not expanded", Ini({.rp = 5, .rpm = 1}), {}, "aaaaa\tb",
       {{"aaaaa", 5}, {"\tb", 2}}, {}},
      {"a carried full-width space is not expanded", Ini({.rp = 5, .rpm = 1}), {}, "aaaaa　b",
       {{"aaaaa", 5}, {"　b", 3}}, {}},
      {"a placed full-width space becomes two blanks", Example(), {}, "a　b",
       {{"a  b", 4}}, {}},
      {"a full-width space among double-byte characters, nothing in re", Ini({.re = ""}), {},
       "日　本　", {{"日  本", 6}}, {}},
      {"the last token is added unexpanded", Ini({.rp = 5, .rpa = 10}), {}, "aaaaa　",
       {{"aaaaa　", 7}}, {}},
      {"the fill test counts a tab as one byte", Ini({.rp = 6, .rpa = 10}), {}, "abcd\tef gh",
       {{"abcd", 4}, {"ef gh", 5}}, {}},
      {"a hanging tab is expanded where it hangs",
       Ini({.rp = 4, .rpa = 10, .rpm = 1, .rs = "\t。"}), {}, "abcd\t。x y",
       {{"abcd    。", 10}, {"x y", 3}}, {}},
      {"rp below the prefix", Ini({.rp = 2, .rpa = 100, .rpm = 0}), St({.quote = 3}),
       "aa bb cc", {{">>>", 3}, {">>>aa", 5}, {">>>", 3}, {">>>bb", 5}, {">>> cc", 6}}, {}},
      {"a first token longer than the room after the prefix", Example(), St({.quote = 1}),
       "abcdefghijklmnopqrstuvwxyz and more",
       {{">", 1}, {">abcdefghijklmnopqrstuvwxyz", 27}, {"> and more", 10}},
       {short1, {Kind::kTooLong, 2}}},
      {"hanging characters before the end of the line count as carried",
       Ini({.rp = 10, .rpa = 10, .rpm = -5}), {}, "aaaaaaaaa。",
       {{"aaaaaaaaa。", 11}}, {short1}},
      {"a line ended by its end is never short", Ini({.rp = 10, .rpa = 10, .rpm = -5}), {},
       "aaaaaaaaa", {{"aaaaaaaaa", 9}}, {}},
      {"empty line", Example(), {}, "", {{"", 0}}, {}},
      {"empty line at level 2 loses its blanks", Example(), St({.level = 2}), "",
       {{"", 0}}, {}},
      {"indentation on every line", Ini({.rp = 12}), St({.level = 1}), "aaa bbb ccc d",
       {{"    aaa bbb", 11}, {"    ccc d", 9}}, {}},
      {"quotation marks after the indentation", Ini({.rp = 12}), St({.level = 1, .quote = 1}),
       "aaa bbb ccc d", {{"    >aaa bbb", 12}, {"    > ccc d", 11}}, {}},
      {"quoting and a number together", Example(),
       St({.level = 1, .quote = 1, .number = 2, .written = 5}), "abc",
       {{"    abc", 7}}, {{Kind::kQuoteAndNumber, 5}}},
      {"a two-digit number", Example(), St({.number = 12}), "ab", {{"12. ab", 6}}, {}},
      {"a three-digit number is not cut", Example(), St({.number = 100}), "ab",
       {{"100. ab", 7}}, {}},
      {"tabs 0: a tab is one blank", Ini({.tabs = 0}), {}, "a\tb", {{"a b", 3}}, {}},
      {"negative tabs: a tab is one blank", Ini({.tabs = -3}), {}, "a\tb", {{"a b", 3}}, {}},
      {"numbers after output lines already written", Ini({.rp = 10}), St({.written = 41}),
       "aaaa bbbbbb c", {{"aaaa", 4}, {"bbbbbb c", 8}}, {{Kind::kTooShort, 42}}},
  };
  // clang-format on
  for (const WrapCase& c : cases) Check(c);
}

TEST(WrapLineTest, LeadByteAloneAtTheEnd) {
  const Wrapped w = Wrap(Example(), "ab \x83");
  EXPECT_EQ(w.lines, std::vector<std::string>{"ab \x83"});
}

TEST(WrapLineTest, NumberIsUsedUpByTheFirstLine) {
  PostRunState state;
  state.numPending = true;
  state.numStack[0] = 4;
  const Wrapped w = Wrap(Example(), "a", state);
  EXPECT_EQ(w.lines, std::vector<std::string>{" 4. a"});
  EXPECT_FALSE(w.state.numPending);
  EXPECT_EQ(w.state.numStack[0], 4) << "the wrapper prints the counter, @n counts";
}

TEST(WrapLineTest, HugeCountsAreCut) {
  const iniT huge = Ini({.tabs = INT32_MAX, .inds = INT32_MAX});
  PostRunState state;
  state.level = kMaxLevel;
  state.quoteDepth = INT32_MAX;
  const Wrapped w = Wrap(huge, "x\ty", state);
  ASSERT_FALSE(w.lines.empty());
  for (const std::string& line : w.lines) {
    EXPECT_LE(line.size(), 4 * kMaxRepeatedBytes);
  }
}

TEST(RepeatTextTest, Counts) {
  EXPECT_EQ(RepeatText("ab", 3), "ababab");
  EXPECT_EQ(RepeatText(">", 1), ">");
  EXPECT_EQ(RepeatText("ab", 0), "");
  EXPECT_EQ(RepeatText("ab", -2), "");
  EXPECT_EQ(RepeatText("", 5), "");
  // Cut at a whole repetition.
  const std::string cut = RepeatText("abc", int64_t{1} << 40);
  EXPECT_LE(cut.size(), kMaxRepeatedBytes);
  EXPECT_GT(cut.size(), kMaxRepeatedBytes - 3);
  EXPECT_EQ(cut.size() % 3, 0u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "abc");
}

TEST(ExpandBlankTest, TabsAndFullWidthSpaces) {
  const std::string fw = Sjis("　");
  const struct {
    int64_t col;
    std::string tok;
    int32_t tabs;
    std::string out;
  } cases[] = {
      {0, "\t", 4, "    "},   {1, "\t", 4, "   "},
      {3, "\t", 4, " "},      {4, "\t", 4, "    "},
      {5, "\t", 4, "   "},    {7, "\t", 1, " "},
      {7, "\t", 8, " "},      {9, "\t", 8, "       "},
      {3, "\t", 0, " "},      {3, "\t", -1, " "},
      {0, fw, 4, "  "},       {3, fw, 4, "  "},
      {0, "a", 4, "a"},       {0, " ", 4, " "},
      {0, "\t\t", 4, "\t\t"}, {0, Sjis("ソ"), 4, Sjis("ソ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.col) + ", tabs " + std::to_string(c.tabs));
    EXPECT_EQ(ExpandBlank(c.col, c.tok, c.tabs), c.out);
  }
}

}  // namespace
}  // namespace quillox
