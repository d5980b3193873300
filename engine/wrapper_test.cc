#include "engine/wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/message_texts.h"
#include "testing/engine_fixture.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"
#include "testing/sjis.h"
#include "testing/worked_examples.h"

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

enum class Encoding { kShiftJis, kUtf8 };

// Formats `line` as the post run hands it to the wrapper of `encoding`:
// in lineBuf, ended by a zero byte.
void WrapOneLine(Engine& e, PostRunState& state, std::string_view line, Encoding encoding) {
  e.lineBuf.assign(line);
  e.lineBuf.push_back('\0');
  if (encoding == Encoding::kUtf8) {
    WrapLineUtf8(e, state);
  } else {
    WrapLine(e, state);
  }
}

// One call of the wrapper of `encoding`; UTF-8 jobs count ambiguous
// characters two columns wide, as many as their Shift_JIS bytes.
Wrapped Wrap(const iniT& ini, std::string_view line, PostRunState state = {},
             Encoding encoding = Encoding::kShiftJis) {
  testing::MemoryFileSystem fs;
  testing::RecordingHost host;
  Engine e(host, fs);
  e.orgIni = e.curIni = ini;
  e.utf8 = e.ambiguousWide = encoding == Encoding::kUtf8;
  e.jobName = "TEST.MPP";
  e.firstReport = true;
  e.outFile.Attach(testing::OpenOutput(fs, "out"), "out");
  e.errFile.Attach(testing::OpenOutput(fs, "err"), "err");
  if (state.inLine == 0) state.inLine = kInLine;
  WrapOneLine(e, state, line, encoding);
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

// The message line as the error file holds it (TagJump off, input line 7),
// in the job's encoding.
std::string MessageLine(testing::ExampleMessage m, int32_t out, bool utf8) {
  const std::string line = std::string("TEST.MPP     7 : ") + testing::ExampleMessageText(m) +
                           " output = " + std::to_string(out);
  return utf8 ? testing::Utf8(line) : line;
}

// The worked examples and edge cases, in either encoding: the same lines
// (in that encoding), the same messages, one pump per output line.
void CheckWorkedExamples(Encoding encoding) {
  const bool utf8 = encoding == Encoding::kUtf8;
  const auto encode = [utf8](const std::string& text) { return utf8 ? text : Sjis(text); };
  for (const testing::WorkedExample& c : testing::WorkedExamples()) {
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.input + "\"");
    const PostRunState before = testing::ExampleState(c.state, kInLine);
    const Wrapped w = Wrap(testing::ExampleIni(c.settings, utf8), encode(c.input), before, encoding);
    std::vector<std::string> expected;
    for (const testing::ExampleLine& o : c.out) {
      expected.push_back(encode(o.text));
      EXPECT_EQ(Sjis(o.text).size(), o.columns) << "table: width of \"" << o.text << "\"";
    }
    EXPECT_EQ(w.lines, expected);
    std::vector<std::string> messages;
    for (const auto& [m, out] : c.messages) messages.push_back(MessageLine(m, out, utf8));
    EXPECT_EQ(w.messages, messages);
    EXPECT_EQ(w.state.outLine, before.outLine + static_cast<int32_t>(w.lines.size()));
    EXPECT_FALSE(w.state.numPending);
    EXPECT_EQ(w.pumps, static_cast<long>(w.lines.size())) << "one pump per output line";
  }
}

TEST(WrapLineTest, WorkedExamplesInShiftJis) { CheckWorkedExamples(Encoding::kShiftJis); }
TEST(WrapLineTest, WorkedExamplesInUtf8) { CheckWorkedExamples(Encoding::kUtf8); }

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
  const iniT huge = testing::ExampleIni({.tabs = INT32_MAX, .inds = INT32_MAX}, false);
  PostRunState state;
  state.level = kMaxLevel;
  state.quoteDepth = INT32_MAX;
  const Wrapped w = Wrap(huge, "x\ty", state);
  ASSERT_FALSE(w.lines.empty());
  for (const std::string& line : w.lines) {
    EXPECT_LE(line.size(), 4 * kMaxRepeatedBytes);
  }
}

// One engine formatting several lines, the settings changed between them
// as @setv changes them; empty lines in between.
std::vector<std::string> WrapInOneEngine(const std::vector<std::pair<iniT, std::string>>& lines,
                                         Encoding encoding, LayoutOptions layout) {
  testing::MemoryFileSystem fs;
  testing::RecordingHost host;
  Engine e(host, fs);
  e.utf8 = e.ambiguousWide = encoding == Encoding::kUtf8;
  e.layout = layout;
  e.jobName = "TEST.MPP";
  e.firstReport = true;
  e.outFile.Attach(testing::OpenOutput(fs, "out"), "out");
  e.errFile.Attach(testing::OpenOutput(fs, "err"), "err");
  PostRunState state;
  for (const auto& [ini, line] : lines) {
    e.orgIni = e.curIni = ini;
    ++state.inLine;
    WrapOneLine(e, state, line, encoding);
  }
  EXPECT_TRUE(e.outFile.Close().ok());
  EXPECT_TRUE(e.errFile.Close().ok());
  return testing::SplitCrLf(fs.Get("out"));
}

// The prohibited lists in force are those of the line being formatted,
// also when they changed while empty lines were written (which look at no
// list) and on the line that follows them.
TEST(WrapLineTest, ListsChangedAcrossEmptyLinesAreFollowed) {
  const std::string hangs = "aa)b";    // ")" hangs when it must not begin a line
  const std::string holds = "a(b c";   // "(" moves on when it must not end one
  const std::string empty_line;        // an empty line, and one ended by a zero
  const std::string zero_line("\0x", 2);
  for (const Encoding encoding : {Encoding::kShiftJis, Encoding::kUtf8}) {
    const bool utf8 = encoding == Encoding::kUtf8;
    const iniT with = testing::ExampleIni({.rp = 2, .rs = ")", .re = "("}, utf8);
    const iniT without = testing::ExampleIni({.rp = 2, .rs = "", .re = ""}, utf8);
    for (const bool keep_urls : {false, true}) {
      for (const bool clean_breaks : {false, true}) {
        SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "Shift_JIS") + (keep_urls ? " KeepUrls" : "") +
                     (clean_breaks ? " CleanBreaks" : ""));
        const LayoutOptions layout{.KeepUrls = keep_urls, .CleanBreaks = clean_breaks};
        const auto alone = [&](const iniT& ini, const std::string& line) {
          return WrapInOneEngine({{ini, line}}, encoding, layout);
        };
        ASSERT_NE(alone(with, hangs), alone(without, hangs)) << "the line shows the head list";
        ASSERT_NE(alone(with, holds), alone(without, holds)) << "the line shows the end list";
        for (const auto& [first, second] : {std::pair{with, without}, std::pair{without, with}}) {
          std::vector<std::string> expected;
          for (const std::string& line : {hangs, holds}) {
            std::vector<std::string> part = alone(first, line);
            for (const std::string* blank : {&empty_line, &zero_line}) {
              const std::vector<std::string> b = alone(second, *blank);
              part.insert(part.end(), b.begin(), b.end());
            }
            const std::vector<std::string> after = alone(second, line);
            part.insert(part.end(), after.begin(), after.end());
            expected.insert(expected.end(), part.begin(), part.end());
          }
          const std::vector<std::string> got = WrapInOneEngine(
              {{first, hangs}, {second, empty_line}, {second, zero_line}, {second, hangs},
               {first, holds}, {second, empty_line}, {second, zero_line}, {second, holds}},
              encoding, layout);
          EXPECT_EQ(got, expected);
        }
      }
    }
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
