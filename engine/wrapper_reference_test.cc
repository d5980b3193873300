// The fast token reader and line wrapper against the simple ones of
// testing/reference_wrapper.h, over every short line of a small alphabet.
//
// The first two tests pin the simple code to hand-checked cases, so that an
// agreement below means the engine is right and not merely that both are
// wrong in the same way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/run_state.h"
#include "engine/text_file.h"
#include "engine/wrapper.h"
#include "testing/engine_fixture.h"
#include "testing/memory_file_system.h"
#include "testing/recording_host.h"
#include "testing/reference_wrapper.h"
#include "testing/sjis.h"
#include "testing/worked_examples.h"

namespace quillox::testing {
namespace {

// --- Dumps for failure messages -------------------------------------------

std::string HexBytes(std::string_view s) {
  std::string out;
  char hex[4];
  for (const char c : s) {
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

// A text as it reads, with every byte outside printable ASCII shown in hex,
// e.g. a<09>b<82 A0>.
std::string Readable(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F && c != '<') {
      out += static_cast<char>(c);
    } else if (IsLeadByte(c) && i + 1 < s.size()) {
      out += "<" + HexBytes(s.substr(i, 2)) + ">";
      ++i;
    } else {
      out += "<" + HexBytes(s.substr(i, 1)) + ">";
    }
  }
  return out;
}

std::string DumpLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += "    [" + Readable(line) + "] (" + std::to_string(line.size()) + ")\n";
  }
  return out.empty() ? "    (none)\n" : out;
}

std::string DumpSettings(const iniT& ini, const PostRunState& s) {
  return "rp " + std::to_string(ini.rp) + ", rpa " + std::to_string(ini.rpa) + ", rpm " +
         std::to_string(ini.rpm) + ", rs [" + Readable(ini.rs) + "], re [" + Readable(ini.re) +
         "], tabs " + std::to_string(ini.tabs) + ", inds " + std::to_string(ini.inds) + ", refs [" +
         Readable(ini.refs) + "]; level " + std::to_string(s.level) + ", quoteDepth " +
         std::to_string(s.quoteDepth) + ", numPending " + (s.numPending ? "on" : "off") +
         ", numStack[level] " + std::to_string(s.numStack[s.level]) + ", inLine " +
         std::to_string(s.inLine) + ", outLine " + std::to_string(s.outLine);
}

// Tokens as [bytes in hex]@position after the token.
std::string DumpTokens(const std::vector<ReferenceToken>& tokens) {
  std::string out;
  for (const ReferenceToken& t : tokens) {
    out += "[" + HexBytes(t.text) + "]@" + std::to_string(t.pos_after) + " ";
  }
  return out;
}

// The engine's reader over `line`, in the form of ReferenceTokens. After the
// end marker it reads once more: the end marker must come again and the
// position must stay.
std::vector<ReferenceToken> EngineTokens(std::string_view line) {
  const std::string buf = ReferenceLineBuffer(line);
  std::vector<ReferenceToken> tokens;
  size_t pos = 1;
  for (;;) {
    const std::string_view tok = ReadToken(buf.c_str(), pos);
    tokens.push_back({std::string(tok), static_cast<int>(pos)});
    if (IsEndMarker(tok)) break;
    if (tokens.size() > buf.size()) break;  // the reader stopped advancing
  }
  const size_t end_pos = pos;
  const std::string_view again = ReadToken(buf.c_str(), pos);
  if (!IsEndMarker(again) || pos != end_pos) {
    tokens.push_back({"after the end: " + std::string(again), static_cast<int>(pos)});
  }
  return tokens;
}

// True when the engine's reader cuts `buf` (a line buffer) into the same
// tokens as the reference, with the same positions, and returns the end
// marker again, without moving, once it has reached it.
bool ReadersAgree(const std::string& buf) {
  int want_pos = 1;
  size_t got_pos = 1;
  for (;;) {
    const std::string want = ReferenceReadToken(buf, want_pos);
    const std::string_view got = ReadToken(buf.c_str(), got_pos);
    if (got != want || got_pos != static_cast<size_t>(want_pos)) return false;
    if (IsEndMarker(got)) break;
  }
  const std::string_view again = ReadToken(buf.c_str(), got_pos);
  return IsEndMarker(again) && got_pos == static_cast<size_t>(want_pos);
}

// Calls `visit` with every concatenation of 0 to `max_length` pieces of
// `alphabet`, shorter lines first.
template <typename Visit>
void ForEachLine(const std::vector<std::string>& alphabet, int max_length, Visit visit) {
  std::vector<size_t> digits;
  std::string line;
  for (int length = 0; length <= max_length; ++length) {
    digits.assign(static_cast<size_t>(length), 0);
    for (;;) {
      line.clear();
      for (const size_t d : digits) line += alphabet[d];
      visit(line);
      size_t i = 0;
      while (i < digits.size() && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == digits.size()) break;
    }
  }
}

// --- The reference itself, against hand-checked cases ---------------------

TEST(ReferenceReaderTest, CutsLinesAsDescribed) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> tokens;  // without the end marker
  };
  const Case cases[] = {
      {"empty line", "", {}},
      {"words and a hyphen", "abc-def,ghi.", {"abc", "-", "def,ghi."}},
      {"number with comma and point", "1,000.5", {"1,000.5"}},
      {"word never starts with a comma", ",a.b", {",", "a.b"}},
      {"three double-byte characters", Sjis("あいう"), {Sjis("あ"), Sjis("い"), Sjis("う")}},
      {"half-width katakana", "\xB1", {"\xB1"}},
      {"lead byte at the end", "a\x82", {"a", "\x82"}},
      {"directive inside a line", "user@example.com gh", {"user", "@example.com", " ", "gh"}},
      {"quoted parenthesis", "@sep(\"-)\",3)x", {"@sep(\"-)\",3)", "x"}},
      {"closing quote is ordinary", "@a(\"x\"\")\")b", {"@a(\"x\"\")\")", "b"}},
      {"unclosed quote", "@a(\"x)", {"@a(\"x)"}},
      {"tab belongs to the name", "@nop\t", {"@nop\t"}},
      {"blank ends the name", "@nop ", {"@nop", " "}},
      {"lead byte ends the name", "@a" + Sjis("あ"), {"@a", Sjis("あ")}},
      {"unclosed argument list", "@incl(name.txt", {"@incl(name.txt"}},
      {"lead byte inside the list is a byte", "@a(\x82)b", {"@a(\x82)", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ReferenceToken> got = ReferenceTokens(c.line);
    std::vector<std::string> texts;
    int pos = 1;
    for (size_t i = 0; i + 1 < got.size(); ++i) {
      texts.push_back(got[i].text);
      pos += static_cast<int>(got[i].text.size());
      EXPECT_EQ(got[i].pos_after, pos) << "token " << i;
    }
    EXPECT_EQ(texts, c.tokens);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().text, std::string(1, '\0'));
    EXPECT_EQ(got.back().pos_after, static_cast<int>(c.line.size()) + 1);
  }
}

// The same table of worked examples that the engine's wrappers are held
// against (engine/wrapper_test.cc).
TEST(ReferenceWrapperTest, FollowsTheWorkedExamples) {
  for (const WorkedExample& c : WorkedExamples()) {
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.input + "\"");
    const PostRunState state = ExampleState(c.state, 1);
    const ReferenceWrapResult got =
        ReferenceWrapLine(ExampleIni(c.settings, false), state, Sjis(c.input));
    std::vector<std::string> lines;
    for (const ExampleLine& o : c.out) lines.push_back(Sjis(o.text));
    std::vector<std::string> messages;
    for (const auto& [m, out] : c.messages) {
      messages.push_back(FormatMessageLine(false, ExampleMessageText(m), "TEST.MPP", 1, out));
    }
    EXPECT_EQ(got.lines, lines) << DumpLines(got.lines);
    EXPECT_EQ(got.messages, messages);
    EXPECT_EQ(got.state.outLine, state.outLine + static_cast<int32_t>(lines.size()));
    EXPECT_FALSE(got.state.numPending);
  }
}

// --- The engine against the reference -------------------------------------

// The longest lines compared, in pieces of the alphabet. The defaults keep
// each comparison near 15 s in a Debug build with the sanitizers; every
// further piece costs 12 (reader) or 7 (wrapper) times as much.
// QUILLOX_REFERENCE_LENGTH=N compares lines of up to N pieces in both, for
// a patient run.
int MaxPieces(int fallback) {
  const char* env = std::getenv("QUILLOX_REFERENCE_LENGTH");
  return env != nullptr && *env != '\0' ? std::atoi(env) : fallback;
}

TEST(ReaderAgainstReferenceTest, EveryShortLine) {
  const std::vector<std::string> alphabet = {
      "@", "(", ")", "\"", ",", ".", "7", "a", " ", "\t", "\x81", Sjis("あ"),
  };
  int mismatches = 0;
  long lines = 0;
  ForEachLine(alphabet, MaxPieces(6), [&](const std::string& line) {
    ++lines;
    if (ReadersAgree(ReferenceLineBuffer(line)) || ++mismatches > 5) return;
    ADD_FAILURE() << "line " << HexBytes(line) << " [" << Readable(line) << "]\n"
                  << "  reference: " << DumpTokens(ReferenceTokens(line)) << "\n"
                  << "  engine:    " << DumpTokens(EngineTokens(line));
  });
  EXPECT_EQ(mismatches, 0) << "of " << lines << " lines";
}

// Settings and run states to wrap every short line under. Together they make
// both length messages and the quoting-and-number message occur, put the
// prohibited characters in and out of the lists (with a blank, a tab and the
// full-width space among them), give tabs of 1, 4, 0 and below 0, and put a
// prefix of indentation, marks or an item number (wider than its two
// columns, too) in front of lines only a few bytes wide.
struct WrapSetting {
  const char* name = "";
  iniT ini;
  PostRunState state;
};

void PrintTo(const WrapSetting& setting, std::ostream* os) {
  *os << setting.name << " (" << DumpSettings(setting.ini, setting.state) << ")";
}

std::vector<WrapSetting> WrapSettings() {
  struct Row {
    const char* name;
    int32_t rp, rpa, rpm;
    const char* rs;  // UTF-8
    const char* re;  // UTF-8
    int32_t tabs, inds;
    const char* refs;  // UTF-8
    int32_t level, quote_depth;
    bool num_pending;
    int32_t number;  // numStack[level]
  };
  // clang-format off
  const Row rows[] = {
      // name               rp rpa rpm rs         re          tabs inds refs  lvl  quote num  #
      {"Rp4",                4, 1, 2,  "。",     "「",       4,   2,  ">",   0,   0, false, 0},
      {"Rp3",                3, 1, 1,  "。",     "「",       4,   2,  ">",   0,   0, false, 0},
      {"Rp5Rpa0",            5, 0, 3,  "。",     "「",       4,   2,  ">",   0,   0, false, 0},
      {"Tabs1",              4, 1, 2,  "。",     "「",       1,   2,  ">",   0,   0, false, 0},
      {"Tabs0",              5, 1, 2,  "。",     "「",       0,   2,  ">",   0,   0, false, 0},
      {"TabsNegative",       5, 1, 2,  "。",     "「",      -4,   2,  ">",   0,   0, false, 0},
      {"NoLists",            4, 1, 2,  "",       "",         4,   2,  ">",   0,   0, false, 0},
      {"BlankInRs",          4, 1, 2,  " 。",    "「",       4,   2,  ">",   0,   0, false, 0},
      {"SpaceInRsTabInRe",   5, 1, 2,  "。　",   "「\t",     4,   2,  ">",   0,   0, false, 0},
      {"TabInRsSpaceInRe",   5, 1, 2,  "\t。",   "　「",     4,   2,  ">",   0,   0, false, 0},
      {"SameInBothLists",    4, 1, 2,  "。「",   "「。",     4,   2,  ">",   0,   0, false, 0},
      {"LetterInLists",      4, 1, 2,  "aあ",    "あa",      4,   2,  ">",   0,   0, false, 0},
      {"Rp8Level1",          8, 2, 3,  "。",     "「",       4,   2,  ">",   1,   0, false, 0},
      {"Level1",             5, 1, 2,  "。",     "「",       4,   2,  ">",   1,   0, false, 0},
      {"Quoted",             4, 1, 2,  "。",     "「",       4,   2,  ">",   0,   1, false, 0},
      {"Level1Quoted",       5, 1, 1,  "。",     "「",       4,   2,  "＞",  1,   1, false, 0},
      {"Numbered",           5, 1, 0,  "。",     "「",       4,   2,  ">",   0,   0, true,  7},
      {"Level1Numbered",     5, 4, 1,  "。",     "「",       4,   2,  ">",   1,   0, true, 12},
      {"WideNumber",         7, 2, 2,  "。",     "「",       4,   2,  ">",   0,   0, true, 100},
      {"QuotedAndNumbered",  4, 1, 2,  "。",     "「",       4,   2,  ">",   1,   1, true,  3},
      {"NegativeCounts",     5, 1, 2,  "。",     "「",       4,  -2,  ">",   1,  -1, true,  3},
  };
  // clang-format on
  std::vector<WrapSetting> settings;
  for (const Row& row : rows) {
    WrapSetting setting;
    setting.name = row.name;
    setting.ini.rp = row.rp;
    setting.ini.rpa = row.rpa;
    setting.ini.rpm = row.rpm;
    setting.ini.rs = Sjis(row.rs);
    setting.ini.re = Sjis(row.re);
    setting.ini.tabs = row.tabs;
    setting.ini.inds = row.inds;
    setting.ini.refs = Sjis(row.refs);
    setting.state.inLine = 7;
    setting.state.outLine = 2;
    setting.state.level = row.level;
    setting.state.quoteDepth = row.quote_depth;
    setting.state.numPending = row.num_pending;
    setting.state.numStack[row.level] = row.number;
    settings.push_back(setting);
  }
  return settings;
}

// An output file that keeps what is written in a text the test owns.
class StringOutput : public OutputFile {
 public:
  explicit StringOutput(std::string* text) : text_(text) {}
  Status Write(const char* data, size_t n) override {
    text_->append(data, n);
    return Status();
  }
  Status Flush() override { return Status(); }
  Status Close() override { return Status(); }

 private:
  std::string* text_;
};

// WrapLine on one engine for many lines, the way a run calls it: the
// wrapper's scratch texts and lists live from line to line. (WrapOne builds
// a new engine with full-size file buffers per line, which is too slow for
// every line of the alphabet under the sanitizers.)
class EngineWrapper {
 public:
  EngineWrapper() : engine_(host_, fs_) { engine_.jobName = "TEST.MPP"; }

  // The settings in force from now on, as @setv would leave them.
  void Use(const iniT& ini) {
    engine_.orgIni = ini;
    engine_.curIni = ini;
  }

  // Wraps `line`; `out` and `err` receive the output and error file, lines
  // ended with CR LF, and `state` the run state afterwards.
  void Wrap(std::string_view line, PostRunState& state, std::string& out, std::string& err) {
    constexpr size_t kBufferSize = 256;
    out.clear();
    err.clear();
    engine_.firstReport = true;
    host_.report.clear();
    host_.events.clear();
    engine_.outFile.Attach(std::make_unique<StringOutput>(&out), "out", kBufferSize);
    engine_.errFile.Attach(std::make_unique<StringOutput>(&err), "err", kBufferSize);
    engine_.lineBuf.assign(line);
    engine_.lineBuf.push_back('\0');
    WrapLine(engine_, state);
    EXPECT_TRUE(engine_.outFile.Close().ok());
    EXPECT_TRUE(engine_.errFile.Close().ok());
  }

 private:
  MemoryFileSystem fs_;
  RecordingHost host_;
  Engine engine_;
};

// What a run of comparisons has seen.
struct Comparison {
  long lines = 0;
  int mismatches = 0;
  bool saw_long = false;
  bool saw_short = false;
};

// Wraps `line` under `setting` with the engine (whose settings must be
// setting.ini) and with the reference. The first differences of a
// comparison become failures that show the line, the settings and both
// results.
void CompareLine(EngineWrapper& engine, const WrapSetting& setting, const std::string& line,
                 Comparison& c) {
  ++c.lines;
  const ReferenceWrapResult want = ReferenceWrapLine(setting.ini, setting.state, line);
  PostRunState state = setting.state;
  std::string out;
  std::string err;
  engine.Wrap(line, state, out, err);
  for (const std::string& m : want.messages) {
    c.saw_long = c.saw_long || m.find(texts::kLineTooLong) != std::string::npos;
    c.saw_short = c.saw_short || m.find(texts::kLineTooShort) != std::string::npos;
  }
  if (out == JoinCrLf(want.lines) && err == JoinCrLf(want.messages) &&
      state.outLine == want.state.outLine && state.numPending == want.state.numPending) {
    return;
  }
  if (++c.mismatches > 5) return;
  ADD_FAILURE() << "line " << HexBytes(line) << " [" << Readable(line) << "]\n"
                << "  settings: " << DumpSettings(setting.ini, setting.state) << "\n"
                << "  reference lines:\n"
                << DumpLines(want.lines) << "  engine lines:\n"
                << DumpLines(SplitCrLf(out)) << "  reference messages:\n"
                << DumpLines(want.messages) << "  engine messages:\n"
                << DumpLines(SplitCrLf(err)) << "  outLine after: reference " << want.state.outLine
                << ", engine " << state.outLine << "; numPending after: reference "
                << want.state.numPending << ", engine " << state.numPending;
}

// A letter, a blank, a tab, a double-byte character, one prohibited at the
// head and one at the end of a line, and the full-width space.
std::vector<std::string> WrapAlphabet() {
  return {"a", " ", "\t", Sjis("あ"), Sjis("。"), Sjis("「"), Sjis("　")};
}

class WrapperAgainstReferenceTest : public ::testing::TestWithParam<WrapSetting> {};

TEST_P(WrapperAgainstReferenceTest, EveryShortLine) {
  const WrapSetting& setting = GetParam();
  EngineWrapper engine;
  engine.Use(setting.ini);
  Comparison c;
  ForEachLine(WrapAlphabet(), MaxPieces(5),
              [&](const std::string& line) { CompareLine(engine, setting, line, c); });
  EXPECT_EQ(c.mismatches, 0) << "of " << c.lines << " lines";
  // The settings are chosen so that the length checks are reached.
  EXPECT_TRUE(c.saw_long);
  if (setting.ini.rp - setting.ini.rpm >= 0) {
    EXPECT_TRUE(c.saw_short);
  }
}

// The word and one-byte paths: digits and letters make words, "," and "."
// join a word, "@" begins a directive-like token, and a half-width kana is
// a one-byte character that is no word. Shorter lines than above, as the
// alphabet is larger.
std::vector<std::string> WideWrapAlphabet() {
  return {"a", "7", ",", ".", "@", "\xB1", " ", "\t", Sjis("あ"), Sjis("。"), Sjis("「"),
          Sjis("　")};
}

TEST_P(WrapperAgainstReferenceTest, EveryShortLineOfTheWideAlphabet) {
  const WrapSetting& setting = GetParam();
  EngineWrapper engine;
  engine.Use(setting.ini);
  Comparison c;
  ForEachLine(WideWrapAlphabet(), MaxPieces(5) - 1,
              [&](const std::string& line) { CompareLine(engine, setting, line, c); });
  EXPECT_EQ(c.mismatches, 0) << "of " << c.lines << " lines";
}

INSTANTIATE_TEST_SUITE_P(Settings, WrapperAgainstReferenceTest, ::testing::ValuesIn(WrapSettings()),
                         [](const ::testing::TestParamInfo<WrapSetting>& info) {
                           return std::string(info.param.name);
                         });

// A lead byte in the last position of a line is a token of its own, which
// a listed double-byte character that begins with it makes prohibited. As
// the last token it joins the last output line all the same, and nothing
// reads past it.
TEST(WrapperEdgesAgainstReferenceTest, LeadByteAtTheEnd) {
  const WrapSetting setting = [] {
    WrapSetting s;
    s.name = "LeadByteAtTheEnd";
    s.ini.rp = 4;
    s.ini.rpa = 2;
    s.ini.rpm = 4;
    s.ini.rs = Sjis("あ。");
    s.ini.re = Sjis("「");
    s.ini.tabs = 4;
    s.state.inLine = 7;
    return s;
  }();
  EngineWrapper engine;
  engine.Use(setting.ini);
  Comparison c;
  ForEachLine(WrapAlphabet(), 4,
              [&](const std::string& line) { CompareLine(engine, setting, line + "\x82", c); });
  EXPECT_EQ(c.mismatches, 0) << "of " << c.lines << " lines";
}

// The settings in force change between lines (as @setv changes them), and
// every line is wrapped under the settings of its own moment.
TEST(WrapperEdgesAgainstReferenceTest, SettingsChangeBetweenLines) {
  const std::vector<WrapSetting> settings = WrapSettings();
  EngineWrapper engine;
  Comparison c;
  ForEachLine(WrapAlphabet(), 2, [&](const std::string& line) {
    for (const WrapSetting& setting : settings) {
      engine.Use(setting.ini);
      CompareLine(engine, setting, line, c);
    }
  });
  EXPECT_EQ(c.mismatches, 0) << "of " << c.lines << " lines";
}

}  // namespace
}  // namespace quillox::testing
