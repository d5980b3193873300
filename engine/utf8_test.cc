// UTF-8 jobs: widths in display columns, grapheme clusters as tokens, the
// prohibited lists, bytes that are not UTF-8 and the byte order mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/include.h"
#include "engine/message_texts.h"
#include "engine/prohibited.h"
#include "engine/reader.h"
#include "engine/unicode_width.h"
#include "engine/wrapper.h"
#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::EngineFixture;
using testing::JoinCrLf;
using testing::Utf8;

constexpr char kCombiningAcute[] = "\u0301";
constexpr char kFamily[] = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // man ZWJ woman ZWJ girl
constexpr char kFlagJp[] = "\U0001F1EF\U0001F1F5";
constexpr char kThumbsToned[] = "\U0001F44D\U0001F3FD";

TEST(Utf8Width, ColumnsByCharacterClass) {
  struct Case {
    const char* text;
    int64_t narrow;  // ambiguous characters 1 column
    int64_t wide;    // ambiguous characters 2 columns
  };
  const Case cases[] = {
      {"abc", 3, 3},
      {"\xE3\x81\x82", 2, 2},  // あ
      {"\U00020BB7", 2, 2},    // 𠮷, outside code page 932
      {"\u2615", 2, 2},        // ☕
      {"\uFF76", 1, 1},        // half-width katakana
      {"\u2460", 1, 2},        // ①, ambiguous
      {"\u00A7\u2225", 2, 4},  // § ∥, ambiguous
      {"e\u0301", 1, 1},       // a base and its combining mark
      {"\u200B", 0, 0},        // zero-width space
      {"\x01\x7F", 2, 2},      // control characters, as in Shift_JIS
      {kFamily, 2, 2},         // one emoji sequence
      {kFlagJp, 2, 2},
      {kThumbsToned, 2, 2},
      {"\u263A\uFE0F", 2, 2},  // the emoji form of a narrow character
      {"a\xFF"
       "b\xE3\x81",
       5, 5},  // bytes that are not UTF-8: one column each
      // Spacing marks take a column of their own: क + ि, க + ா.
      {"\u0915\u093F", 2, 2},
      {"\u0B95\u0BBE", 2, 2},
      // A conjunct: क, virama (no column), ष, the spacing vowel sign ि.
      {"\u0915\u094D\u0937\u093F", 3, 3},
      // A skin-tone modifier after a character that takes none is drawn
      // after it, as wide as it is; after a hand it is part of the hand.
      {"\u3002\U0001F3FD", 4, 4},
      {"a\U0001F3FD", 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8TextWidth(c.text, false), c.narrow) << ::testing::PrintToString(c.text);
    EXPECT_EQ(Utf8TextWidth(c.text, true), c.wide) << c.text;
  }
}

TEST(Utf8Width, EveryCodePage932CharacterIsAsWideAsItsBytesWithAmbiguousWide) {
  // The rule that makes UTF-8 layout equal to Shift_JIS layout: each
  // character of code page 932 is one cluster of as many columns as its
  // Shift_JIS bytes.
  int checked = 0;
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string one(1, static_cast<char>(b));
    bool ok = false;
    const std::string u = Utf8(one, &ok);
    if (!ok || u.empty() || IsLeadByte(static_cast<unsigned char>(b))) continue;
    const Utf8Cluster c = NextUtf8Cluster(u.data(), u.data() + u.size(), true);
    EXPECT_EQ(c.length, u.size()) << b;
    EXPECT_EQ(c.width, 1) << b;
    ++checked;
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string two{static_cast<char>(lead), static_cast<char>(trail)};
      bool ok = false;
      const std::string u = Utf8(two, &ok);
      if (!ok || u.empty()) continue;
      const Utf8Cluster c = NextUtf8Cluster(u.data(), u.data() + u.size(), true);
      EXPECT_EQ(c.length, u.size()) << std::hex << lead << trail;
      EXPECT_EQ(c.width, 2) << std::hex << lead << " " << trail;
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);  // iconv knows the whole code page
}

TEST(Utf8Width, ValidityAndMultiByteCount) {
  EXPECT_TRUE(IsValidUtf8("abc \xE3\x81\x82"));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(IsValidUtf8("\x82\xA0"));      // あ in Shift_JIS
  EXPECT_EQ(CountUtf8MultiByte("a\xE3\x81\x82\xE3\x81\x84"), 2);
  EXPECT_EQ(CountUtf8MultiByte("\x82\xA0\x82\xA2"), -1);
  // A character cut by the end of the text is not held against it.
  EXPECT_EQ(CountUtf8MultiByte("\xE3\x81\x82\xE3\x81"), 1);
}

std::vector<std::string> Tokens(std::string_view line, std::vector<int64_t>* widths = nullptr) {
  std::string buf(line);
  buf.push_back('\0');
  std::vector<std::string> out;
  size_t pos = 1;
  for (;;) {
    int64_t width = -1;
    const std::string_view t =
        ReadTokenUtf8(buf.c_str(), buf.data() + buf.size() - 1, pos, false, width);
    if (IsEndMarker(t)) break;
    out.emplace_back(t);
    if (widths != nullptr) widths->push_back(width);
  }
  return out;
}

TEST(Utf8Reader, ClustersAreTokensAndMarksStayWithTheirBase) {
  std::vector<int64_t> widths;
  const std::string cafe = std::string("cafe") + kCombiningAcute + "s";
  EXPECT_EQ(Tokens(cafe + " \xE3\x81\x82" + kFamily + "!" + kCombiningAcute, &widths),
            (std::vector<std::string>{cafe, " ", "\xE3\x81\x82", kFamily,
                                      std::string("!") + kCombiningAcute}));
  EXPECT_EQ(widths, (std::vector<int64_t>{5, 1, 2, 2, 1}));
  // Bytes that are not UTF-8 are tokens of one byte each.
  EXPECT_EQ(Tokens("a\xFF\xE3\x81"), (std::vector<std::string>{"a", "\xFF", "\xE3", "\x81"}));
}

TEST(Utf8Reader, IndicConjunctsAreOneCluster) {
  // क्षि (ka, virama, ssa, vowel sign i) and न्दि: a consonant after a
  // virama joins the cluster of the consonant before it.
  const std::string kssi = "\u0915\u094D\u0937\u093F";
  const std::string ndi = "\u0928\u094D\u0926\u093F";
  std::vector<int64_t> widths;
  EXPECT_EQ(Tokens(kssi + " " + ndi + kssi, &widths),
            (std::vector<std::string>{kssi, " ", ndi, kssi}));
  EXPECT_EQ(widths, (std::vector<int64_t>{3, 1, 3, 3}));
  const Utf8Cluster c = NextUtf8Cluster(kssi.data(), kssi.data() + kssi.size(), false);
  EXPECT_EQ(c.length, kssi.size());
}

TEST(Utf8Reader, DirectivesEndAtAMultiByteCharacterAndKeepTheirArguments) {
  // 」 ends in 0x8D and 、 in 0x81, lead bytes of Shift_JIS: read as
  // Shift_JIS they would swallow the quote and the parenthesis after them.
  EXPECT_EQ(Tokens("@setv(rs,\"\xE3\x80\x8D\xE3\x80\x81\") x"),
            (std::vector<std::string>{"@setv(rs,\"\xE3\x80\x8D\xE3\x80\x81\")", " ", "x"}));
  EXPECT_EQ(Tokens("@n\xE3\x81\x82"), (std::vector<std::string>{"@n", "\xE3\x81\x82"}));
}

TEST(Utf8ProhibitedList, MatchesWholeCharacters) {
  Utf8ProhibitedList list;
  list.Assign(std::string("\xE3\x80\x81\xE3\x80\x82") + "e" + kCombiningAcute + "\u2615" + kFamily +
              "\xFF");
  EXPECT_TRUE(list.Contains("\xE3\x80\x81"));
  EXPECT_TRUE(list.Contains("\u2615"));
  EXPECT_TRUE(list.Contains(kFamily));
  EXPECT_TRUE(list.Contains(std::string("e") + kCombiningAcute));
  EXPECT_TRUE(list.Contains("\xFF"));
  EXPECT_FALSE(list.Contains("e"));           // only with its mark
  EXPECT_FALSE(list.Contains("\U0001F468"));  // a part of the sequence
  EXPECT_FALSE(list.Contains("\x80\x81"));    // bytes inside a character
  EXPECT_FALSE(list.Contains("\xE3\x80\x83"));
  Utf8ProhibitedList empty;
  empty.Assign("");
  EXPECT_FALSE(empty.Contains("a"));
}

class Utf8Job : public ::testing::Test {
 protected:
  Utf8Job() {
    f.engine.utf8 = true;
    iniT ini = testing::DefaultSettings();
    ini.rp = 10;
    ini.rpa = 3;
    ini.rpm = 6;
    f.UseSettings(ini);
  }
  std::vector<std::string> Post(std::string_view input) {
    EXPECT_TRUE(f.RunPost(input).ok());
    return f.Lines("TEST.TXT");
  }
  EngineFixture f;
};

TEST_F(Utf8Job, AWideCharacterThatCrossesTheWrapColumnStartsTheNextLine) {
  // Nine columns of ASCII and a two-column character: 11 > 10.
  EXPECT_EQ(Post("abcdefghi\xE3\x81\x82\xE3\x81\x84\r\n"),
            (std::vector<std::string>{"abcdefghi", "\xE3\x81\x82\xE3\x81\x84"}));
  // Eight columns leave room for it.
  EXPECT_EQ(Post("abcdefg \U00020BB7\u2615x\r\n"),
            (std::vector<std::string>{"abcdefg \U00020BB7", "\u2615x"}));
}

TEST_F(Utf8Job, ClustersAreNeverSplitAndCountTheirColumns) {
  // Twelve accented letters (one column each, two code points) in words of
  // three: the lines are cut between words and are 7 columns wide.
  const std::string e = std::string("e") + kCombiningAcute;
  const std::string word = e + e + e;
  EXPECT_EQ(Post(word + " " + word + " " + word + " " + word + "\r\n"),
            (std::vector<std::string>{word + " " + word, word + " " + word}));
  // Five emoji sequences of two columns: five lines could hold two each.
  const std::string f5 = std::string(kFamily) + kFlagJp + kThumbsToned + kFamily + kFlagJp;
  EXPECT_EQ(Post(f5 + "\r\n"), (std::vector<std::string>{std::string(kFamily) + kFlagJp +
                                                         kThumbsToned + kFamily + kFlagJp}));
  f.engine.curIni.rp = f.engine.orgIni.rp = 4;
  f.engine.curIni.rpm = f.engine.orgIni.rpm = 0;
  EXPECT_EQ(Post(f5 + "\r\n"),
            (std::vector<std::string>{std::string(kFamily) + kFlagJp,
                                      std::string(kThumbsToned) + kFamily + kFlagJp}));
}

TEST_F(Utf8Job, ProhibitedCharactersHangAndHoldInColumns) {
  iniT ini = f.engine.orgIni;
  ini.rs = "\xE3\x80\x82\xE3\x80\x8D";  // 。」
  ini.re = "\xE3\x80\x8C";              // 「
  f.UseSettings(ini);
  // 。 hangs past column 10; 「 moves on with the word after it.
  EXPECT_EQ(Post("\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x80\x82"
                 "\xE3\x81\x84\xE3\x81\x86\r\n"),
            (std::vector<std::string>{
                "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x80\x82",
                "\xE3\x81\x84\xE3\x81\x86"}));
  EXPECT_EQ(Post("abcdefgh\xE3\x80\x8C"
                 "ab\xE3\x80\x8D\r\n"),
            (std::vector<std::string>{"abcdefgh",
                                      "\xE3\x80\x8C"
                                      "ab\xE3\x80\x8D"}));
}

// A line-head character with a mark or an invisible character after it is
// still that character for the prohibited lists, and so is its composed
// form; the same for a character that must not end a line.
TEST_F(Utf8Job, ProhibitedCharactersKeepTheirRuleWithMarksAndInvisibleCharacters) {
  const std::string a5 = "\u3042\u3042\u3042\u3042\u3042";  // あ x 5: ten columns
  struct Case {
    const char* what;
    const char* rs;
    const char* re;
    std::string input;
    std::vector<std::string> out;
  };
  const std::string ka = "\u304B\u304D";  // かき
  const Case cases[] = {
      {"decomposed ゞ (ゝ + voiced mark), the list holding ゞ", "\u309E", "",
       a5 + "\u309D\u3099" + ka, {a5 + "\u309D\u3099", ka}},
      {"decomposed ゞ, the list holding ゝ", "\u309D", "", a5 + "\u309D\u3099" + ka,
       {a5 + "\u309D\u3099", ka}},
      {"。 with a zero-width non-joiner", "\u3002", "", a5 + "\u3002\u200C" + ka,
       {a5 + "\u3002\u200C", ka}},
      {"」 with a text variation selector", "\u300D", "", a5 + "\u300D\uFE0E" + ka,
       {a5 + "\u300D\uFE0E", ka}},
      {"。 with a skin-tone modifier", "\u3002", "", a5 + "\u3002\U0001F3FD" + ka,
       {a5 + "\u3002\U0001F3FD", ka}},
      {"「 with a variation selector moves on", "", "\u300C", "abcdefgh\u300C\uFE0Eab cd",
       {"abcdefgh", "\u300C\uFE0Eab cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    iniT ini = f.engine.orgIni;
    ini.rs = c.rs;
    ini.re = c.re;
    f.UseSettings(ini);
    EXPECT_EQ(Post(c.input + "\r\n"), c.out);
  }
}

TEST_F(Utf8Job, TabsAndTheIdeographicSpaceExpandByColumns) {
  // After あ (two columns) a tab reaches column 4.
  EXPECT_EQ(Post("\xE3\x81\x82\tx\xE3\x80\x80y\r\n"),
            (std::vector<std::string>{"\xE3\x81\x82  x  y"}));
}

TEST_F(Utf8Job, BadBytesAreKeptAndReportedOncePerLine) {
  const std::vector<std::string> out = Post("ab\xFF\xFE cd\x82\r\nok\r\n\xC0\r\n");
  EXPECT_EQ(out, (std::vector<std::string>{"ab\xFF\xFE cd\x82", "ok", "\xC0"}));
  EXPECT_EQ(f.Lines("TEST.ERR"),
            (std::vector<std::string>{"TEST.MPP     1 : UTF-8 として読めないバイトがあります",
                                      "TEST.MPP     3 : UTF-8 として読めないバイトがあります"}));
  EXPECT_EQ(f.host.report, f.Lines("TEST.ERR"));
}

TEST_F(Utf8Job, MessagesAreUtf8) {
  Post("abcdefghijklmno\r\n@sep(ab)\r\n");
  EXPECT_EQ(f.Lines("TEST.ERR"),
            (std::vector<std::string>{"TEST.MPP     1 : 行長が許容範囲を超えました output = 1",
                                      "TEST.MPP     2 : @sep の第一引数は半角１文字です"}));
}

TEST_F(Utf8Job, TheSeparatorFillIsOneHalfWidthCharacter) {
  struct Case {
    std::string directive;
    std::vector<std::string> out;
    std::vector<std::string> err;
  };
  const std::string refused = "TEST.MPP     1 : @sep の第一引数は半角１文字です";
  const Case cases[] = {
      {"@sep(\uFF9C,,,6)", {"\uFF9C\uFF9C\uFF9C\uFF9C\uFF9C\uFF9C"}, {}},  // ﾜ
      {"@sep(\uFF9C,x,c,7)", {"\uFF9C\uFF9C x \uFF9C\uFF9C"}, {}},
      {"@sep(e\u0301,,,3)", {"e\u0301e\u0301e\u0301"}, {}},  // one cluster, one column
      {"@sep(\u3042,,,6)", {}, {refused}},                    // あ: two columns
      {"@sep(\uFF9C\uFF9C,,,6)", {}, {refused}},
      {"@sep(=,,,4)", {"===="}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    EXPECT_EQ(Post(c.directive + "\r\n"), c.out);
    EXPECT_EQ(f.Lines("TEST.ERR"), c.err);
  }
}

TEST_F(Utf8Job, TheByteOrderMarkStaysOutOfTheLayout) {
  // Without the mark taken out the first line would be too long, and the
  // separator would not start the output.
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_TRUE(f.RunPost(bom + "abcdefghij\r\n").ok());
  EXPECT_EQ(f.fs.Get("TEST.TXT"), bom + "abcdefghij\r\n");
  EXPECT_FALSE(f.fs.Exists("TEST.ERR"));
  EXPECT_TRUE(f.RunPost(bom + "@sep\r\n").ok());
  EXPECT_EQ(f.fs.Get("TEST.TXT"), bom + "----------\r\n");
  // An included file's mark is dropped; the job's own is kept.
  f.fs.Put("PART.TXT", bom + "xyz\r\n");
  EXPECT_TRUE(f.RunPost("@incl(PART.TXT)\r\n").ok());
  EXPECT_EQ(f.fs.Get("TEST.TXT"), "xyz\r\n");
  // A mark that is not at the start of the file is text.
  EXPECT_TRUE(f.RunPost("a\r\n" + bom + "b\r\n").ok());
  EXPECT_EQ(f.fs.Get("TEST.TXT"), "a\r\n" + bom + "b\r\n");
  // The pri run keeps it at the start too, before its first directive.
  EXPECT_TRUE(f.RunPri(bom + ">a\r\n").ok());
  EXPECT_EQ(f.fs.Get("TEST.OUT"), bom + "@~2\r\na\r\n");
}

// The pri run defuses exactly the lines that the UTF-8 post run would obey:
// it reads their first token as that run does. The half-width ｱ (EF BD B1)
// is part of a directive word in UTF-8, where a Shift_JIS reading would end
// the word at its first byte and miss the directive.
TEST_F(Utf8Job, ThePriRunDefusesTheLinesTheUtf8PostRunWouldObey) {
  EXPECT_TRUE(f.RunPri(">@~\xEF\xBD\xB1\r\n>@nop\xEF\xBD\xB1\r\n>@nop\r\n>@nop x\r\n").ok());
  EXPECT_EQ(f.fs.Get("TEST.OUT"),
            "@~2\r\n @~\xEF\xBD\xB1\r\n@nop\xEF\xBD\xB1\r\n @nop\r\n@nop x\r\n");
}

TEST_F(Utf8Job, SeparatorsAndSetvCountColumnsAndReadUtf8Arguments) {
  EXPECT_EQ(Post("@sep(=,\"\xE8\xA6\x8B\xE5\x87\xBA\",c,12)\r\n"),
            (std::vector<std::string>{"=== \xE8\xA6\x8B\xE5\x87\xBA ==="}));
  // 」 as an unquoted value: its last byte 0x8D must not take the ")".
  EXPECT_EQ(Post("@setv(rs,\xE3\x80\x8D)\r\n\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82"
                 "\xE3\x81\x82\xE3\x80\x8D\xE3\x81\x84\xE3\x81\x86\r\n"),
            (std::vector<std::string>{
                "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x80\x8D",
                "\xE3\x81\x84\xE3\x81\x86"}));
  EXPECT_EQ(f.Lines("TEST.ERR"), std::vector<std::string>{});
}

TEST_F(Utf8Job, IncludedFilesAreNamedInUtf8WithWindowsSeparators) {
  // 予 ends in 0x88, a Shift_JIS lead byte, which must not take the
  // backslash after it in UTF-8 text.
  EXPECT_EQ(IncludePath("d/", "\xE4\xBA\x88\\a.txt", true), "d/\xE4\xBA\x88/a.txt");
  EXPECT_EQ(IncludePath("d/", "\xE4\xBA\x88\\a.txt", false), "d/\xE4\xBA\x88\\a.txt");
  f.fs.Put("\xE4\xBA\x88/\xE9\x83\xA8\xE5\x93\x81.txt", "\xE4\xB8\xAD\xE8\xBA\xAB\r\n");
  EXPECT_EQ(Post("@incl(\xE4\xBA\x88\\\xE9\x83\xA8\xE5\x93\x81.txt)\r\n"),
            (std::vector<std::string>{"\xE4\xB8\xAD\xE8\xBA\xAB"}));  // 予\部品.txt: 中身
}

TEST_F(Utf8Job, AmbiguousCharactersFollowTheSetting) {
  // Ten ① are ten columns narrow, twenty wide.
  std::string circled;
  for (int i = 0; i < 10; ++i) circled += "\u2460";
  EXPECT_EQ(Post(circled + "\r\n"), (std::vector<std::string>{circled}));
  f.engine.ambiguousWide = true;
  EXPECT_EQ(Post(circled + "\r\n").size(), 2u);
}

}  // namespace
}  // namespace quillox
