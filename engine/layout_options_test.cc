// The mail-aware layout options: links kept whole, clean breaks and the
// characters ISO-2022-JP cannot carry, in both encodings. The same jobs
// without the options are laid out as before (the worked examples of
// engine/wrapper_test.cc run with every option off).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/links.h"
#include "engine/mail_safety.h"
#include "engine/reader.h"
#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

TEST(FindLinkTest, FindsUrlsAddressesAndPaths) {
  struct Case {
    std::string line;  // UTF-8
    std::vector<std::string> links;
  };
  const Case cases[] = {
      {"see https://example.org/path?id=12345 now", {"https://example.org/path?id=12345"}},
      {"(https://example.org/a_(b)) and http://x.org/.",
       {"https://example.org/a_(b)", "http://x.org/"}},
      {"URL:https://example.org, www.example.org/a.", {"https://example.org", "www.example.org/a"}},
      {"mailto:taro@example.jp? 'hanako.s+ml@mail.example.co.jp'",
       {"mailto:taro@example.jp", "hanako.s+ml@mail.example.co.jp"}},
      {"参照https://example.org/日本", {"https://example.org/"}},
      {"paths /usr/local/bin, ~/mail, C:\\tmp\\a.txt and ../x",
       {"/usr/local/bin", "~/mail", "C:\\tmp\\a.txt", "../x"}},
      {"no links: a/b, and/or, user@host, user@.host.jp, http: or www.", {}},
      {"e.g. 3.14 or 1,000.5", {}},
  };
  for (const Case& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(c.line + (utf8 ? " (UTF-8)" : " (Shift_JIS)"));
      const std::string line = utf8 ? c.line : Sjis(c.line);
      std::vector<std::string> found;
      for (const LinkSpan s : FindLinks(line, utf8)) {
        found.push_back(line.substr(s.begin, s.end - s.begin));
      }
      std::vector<std::string> want;
      for (const std::string& l : c.links) want.push_back(utf8 ? l : Sjis(l));
      EXPECT_EQ(found, want);
    }
  }
}

TEST(FindLinkTest, ShiftJisTrailBytesAreNoPathSeparators) {
  // ソ is 83 5C and 表 is 95 5C in Shift_JIS: their trail bytes are "\".
  EXPECT_TRUE(FindLinks(Sjis("ソフト表示ソ"), false).empty());
  EXPECT_TRUE(FindLinks(Sjis("ソ表\\ソ") + "a" + Sjis("ソ"), false).empty());
  // An "@" that is a trail byte (ァ is 83 40) begins no address.
  EXPECT_TRUE(FindLinks(Sjis("ァb.jp ァ") + "x.y", false).empty());
}

// One post job per case and encoding, with the worked examples' settings
// (rp 20, rpa 3, rpm 6, rs 、。」, re 「) and UTF-8 ambiguous characters two
// columns wide, so that both encodings lay out the same columns.
struct LayoutCase {
  const char* what;
  LayoutOptions options;
  int32_t rp;
  std::string input;                  // one line, UTF-8
  std::vector<std::string> out;       // UTF-8
  std::vector<std::string> messages;  // error-file lines, UTF-8
  int32_t tabs = 4;
};

void RunLayoutCases(const std::vector<LayoutCase>& cases, int32_t quote_depth = 0) {
  for (const LayoutCase& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (utf8 ? " (UTF-8)" : " (Shift_JIS)"));
      const auto enc = [utf8](const std::string& s) { return utf8 ? s : Sjis(s); };
      testing::EngineFixture f;
      f.engine.utf8 = f.engine.ambiguousWide = utf8;
      f.engine.layout = c.options;
      iniT ini = testing::WorkedExampleSettings();
      ini.rp = c.rp;
      ini.tabs = c.tabs;
      if (utf8) {
        ini.rs = testing::Utf8(ini.rs);
        ini.re = testing::Utf8(ini.re);
      }
      f.UseSettings(ini);
      const std::string quote = quote_depth > 0 ? "@~" + std::to_string(quote_depth) + "\r\n" : "";
      ASSERT_TRUE(f.RunPost(quote + enc(c.input) + "\r\n").ok());
      std::vector<std::string> out, messages;
      for (const std::string& l : c.out) out.push_back(enc(l));
      for (const std::string& m : c.messages) messages.push_back(enc(m));
      EXPECT_EQ(f.Lines("TEST.TXT"), out);
      EXPECT_EQ(f.Lines("TEST.ERR"), messages);
    }
  }
}

const std::string kShort1 = "TEST.MPP     1 : (warning) 改行が許容範囲より短いです output = 1";
const std::string kShort2 = "TEST.MPP     1 : (warning) 改行が許容範囲より短いです output = 2";
const std::string kLong1 = "TEST.MPP     1 : 行長が許容範囲を超えました output = 1";
const std::string kLong2 = "TEST.MPP     1 : 行長が許容範囲を超えました output = 2";
const std::string kLong3 = "TEST.MPP     1 : 行長が許容範囲を超えました output = 3";
const std::string kFox = "The quick brown fox jumps over the lazy dog again.";

TEST(KeepUrlsTest, LinksAreNeverBroken) {
  const LayoutOptions off{}, keep{.KeepUrls = true};
  RunLayoutCases({
      {"without the option a URL is cut",
       off,
       20,
       "abc https://x.org/a/b def",
       {"abc https://x.org/a/", "b def"},
       {}},
      {"a URL moves on whole",
       keep,
       20,
       "abc https://x.org/a/b def",
       {"abc", "https://x.org/a/b def"},
       {kShort1}},
      {"an address longer than the line stands alone and is too long",
       keep,
       20,
       "write to taro.yamada@example.co.jp now",
       {"write to", "taro.yamada@example.co.jp", " now"},
       {kShort1, kLong2}},
      {"a path; the full stop after it still hangs",
       keep,
       20,
       "ファイル /etc/quillox/a.ini。",
       {"ファイル", "/etc/quillox/a.ini。"},
       {kShort1}},
      {"the sentence's full stop is no part of the link",
       keep,
       20,
       "see www.example.org. Then x",
       {"see www.example.org.", " Then x"},
       {}},
      {"a Windows path with no slash",
       keep,
       20,
       "開く C:\\tmp\\quillox\\a.txt。",
       {"開く", "C:\\tmp\\quillox\\a.txt。"},
       {kShort1}},
      {"an address after a full-width space",
       keep,
       20,
       "連絡は　taro.y@example.jp まで",
       {"連絡は", "taro.y@example.jp まで"},
       {kShort1}},
      // Twenty bytes fit in the line's 20 columns, but the tab takes the
      // link to column 11.
      {"a short line that a tab makes long",
       keep,
       20,
       "\tab http://x.org/a c",
       {"        ab", "http://x.org/a c"},
       {kShort1},
       8},
      {"a short line that a tab makes long, without the option",
       off,
       20,
       "\tab http://x.org/a c",
       {"        ab http://", "x.org/a c"},
       {},
       8},
      {"a line without links is laid out as without the option",
       keep,
       20,
       "彼は「今日は雨です。」と言った。あしたは晴れ。",
       {"彼は「今日は雨です。」", "と言った。あしたは晴", "れ。"},
       {}},
  });
}

TEST(KeepUrlsTest, EveryLinkOfALineMovesOnWhole) {
  // Three links in one line, each of which a break would cut: the reader
  // comes to each in turn. The same with CleanBreaks, which takes the
  // line through another wrapper.
  const LayoutOptions keep{.KeepUrls = true}, both{.KeepUrls = true, .CleanBreaks = true};
  for (const LayoutOptions& options : {keep, both}) {
    SCOPED_TRACE(options.CleanBreaks ? "with CleanBreaks" : "KeepUrls alone");
    RunLayoutCases({
        {"three links",
         options,
         20,
         "ab http://x.org www.y.jp/bb cde z@w.example.jp f",
         {"ab http://x.org", "www.y.jp/bb cde", "z@w.example.jp f"},
         {}},
        {"the same link twice, then a path that is the last token",
         options,
         20,
         "x www.y.jp/a www.y.jp/a ~/m/n,a/b/cd",
         {"x www.y.jp/a", "www.y.jp/a ~/m/n,a/b/cd"},
         {kShort1, kLong2}},
        {"a line that begins with a zero byte is empty, the links after it too",
         options,
         20,
         std::string(1, '\0') + "abc https://x.org/a/b def ghi jkl",
         {""},
         {}},
    });
  }
  // A link that begins the line and is too long for it: without
  // CleanBreaks the first line stays empty, as for any such token.
  RunLayoutCases({
      {"a long link at the start",
       keep,
       20,
       "http://x.org/abc/def/ghi jk",
       {"", "http://x.org/abc/def/ghi", " jk"},
       {kShort1, kLong2}},
      {"a long link at the start, with CleanBreaks",
       both,
       20,
       "http://x.org/abc/def/ghi jk",
       {"http://x.org/abc/def/ghi", "jk"},
       {kLong1}},
  });
}

TEST(CleanBreaksTest, NoLineStartsWithTheBlankOfItsBreak) {
  const LayoutOptions off{}, clean{.CleanBreaks = true};
  RunLayoutCases({
      {"a blank that was the break is dropped",
       clean,
       19,
       kFox,
       {"The quick brown fox", "jumps over the lazy", "dog again."},
       {}},
      {"without the option it starts the next line",
       off,
       19,
       kFox,
       {"The quick brown fox", " jumps over the", "lazy dog again."},
       {}},
      {"a word too long gets no empty line before it",
       clean,
       20,
       "abcdefghijklmnopqrstuvwxyz and more",
       {"abcdefghijklmnopqrstuvwxyz", "and more"},
       {kLong1}},
      // The line is full when the blank comes: the next one starts empty
      // once the blank is dropped, and the long word goes on it.
      {"a word too long after a dropped blank gets no empty line before it",
       clean,
       20,
       "aaaa bbbb cccc ddddd abcdefghijklmnopqrstuvwxyz end",
       {"aaaa bbbb cccc ddddd", "abcdefghijklmnopqrstuvwxyz", "end"},
       {kLong2}},
      {"without the option the carried blank makes an empty line",
       off,
       20,
       "aaaa bbbb cccc ddddd abcdefghijklmnopqrstuvwxyz end",
       {"aaaa bbbb cccc ddddd", "", "abcdefghijklmnopqrstuvwxyz", " end"},
       {kShort2, kLong3}},
      {"a held token does not make the line less empty",
       clean,
       20,
       "aaaa bbbb cccc ddddd 「abcdefghijklmnopqrstuvwxyz end",
       {"aaaa bbbb cccc ddddd", "「abcdefghijklmnopqrstuvwxyz", "end"},
       {kLong2}},
      {"a line with a token on it is not empty",
       clean,
       20,
       "ab abcdefghijklmnopqrstuvwxyz cd",
       {"ab", "abcdefghijklmnopqrstuvwxyz", "cd"},
       {kShort1, kLong2}},
      {"every blank at the break goes",
       clean,
       19,
       "aaaa bbbb cccc dddd   eeee",
       {"aaaa bbbb cccc dddd", "eeee"},
       {}},
      {"blanks that end the line after a break leave no empty line",
       clean,
       19,
       "aaaa bbbb cccc dddd  ",
       {"aaaa bbbb cccc dddd"},
       {}},
      {"without the option they do",
       off,
       19,
       "aaaa bbbb cccc dddd  ",
       {"aaaa bbbb cccc dddd", ""},
       {}},
      {"a full-width space at the break",
       clean,
       20,
       "あいうえおかきくけこ　さし",
       {"あいうえおかきくけこ", "さし"},
       {}},
      // Eight bytes are far fewer than the line's 40 columns, but the tabs
      // take it to column 48: the line breaks at the blank after them.
      {"a short line that tabs make long",
       clean,
       40,
       "a\t\t\t b c",
       {"a", "b c"},
       {kShort1},
       16},
      {"without the option the blank starts the next line",
       off,
       40,
       "a\t\t\t b c",
       {"a", " b c"},
       {kShort1},
       16},
      {"with KeepUrls: an overlong address alone on its line",
       {.KeepUrls = true, .CleanBreaks = true},
       20,
       "write to taro.yamada@example.co.jp now",
       {"write to", "taro.yamada@example.co.jp", "now"},
       {kShort1, kLong2}},
  });
}

TEST(CleanBreaksTest, QuotedLinesStartAfterTheirMarks) {
  RunLayoutCases({{"quoted twice",
                   {.CleanBreaks = true},
                   20,
                   "one two three four five six seven",
                   {">>one two three four", ">>five six seven"},
                   {}},
                  // A line that holds only its marks is empty: the word
                  // too long for it goes on it.
                  {"a word too long after the marks",
                   {.CleanBreaks = true},
                   20,
                   "one two three four abcdefghijklmnopqrstuvwxyz end",
                   {">>one two three four", ">>abcdefghijklmnopqrstuvwxyz", ">>end"},
                   {"TEST.MPP     2 : 行長が許容範囲を超えました output = 2"}}},
                 2);
}

TEST(MailSafetyTest, NamesAndReplacesWhatIso2022JpCannotCarry) {
  struct Case {
    std::string line;                     // UTF-8
    std::vector<std::string> unsendable;  // without replacing
    std::string replaced_line;            // with replacing; empty: no change
    std::vector<std::string> replaced;
    std::vector<std::string> left;  // not replaced
  };
  const Case both[] = {
      {"①と㈱とⅠ、①", {"①", "㈱", "Ⅰ"}, "(1)と(株)とI、(1)", {"①", "㈱", "Ⅰ"}, {}},
      {"ｶﾞｲﾄﾞﾊﾟｽ", {"ｶﾞ", "ｲ", "ﾄﾞ", "ﾊﾟ", "ｽ"}, "ガイドパス", {"ｶﾞ", "ｲ", "ﾄﾞ", "ﾊﾟ", "ｽ"}, {}},
      {"ﾜﾞ", {"ﾜﾞ"}, "ワ゛", {"ﾜﾞ"}, {}},  // ヷ is not in JIS X 0208
      {"髙橋さん ㍉", {"髙", "㍉"}, "髙橋さん ミリ", {"㍉"}, {"髙"}},
      {"普通の文〜です。ABC", {}, "", {}, {}},
  };
  for (const bool utf8 : {false, true}) {
    for (const Case& c : both) {
      SCOPED_TRACE(c.line + (utf8 ? " (UTF-8)" : " (Shift_JIS)"));
      const auto enc = [utf8](const std::string& s) { return utf8 ? s : Sjis(s); };
      const auto encs = [&enc](const std::vector<std::string>& v) {
        std::vector<std::string> out;
        for (const std::string& s : v) out.push_back(enc(s));
        return out;
      };
      const MailSafetyResult report = CheckMailSafety(enc(c.line), utf8, false);
      EXPECT_EQ(report.unsendable, encs(c.unsendable));
      EXPECT_TRUE(report.replaced.empty());
      const MailSafetyResult replace = CheckMailSafety(enc(c.line), utf8, true);
      EXPECT_EQ(replace.line, c.replaced_line.empty() ? "" : enc(c.replaced_line));
      EXPECT_EQ(replace.replaced, encs(c.replaced));
      EXPECT_EQ(replace.unsendable, encs(c.left));
    }
  }
  // UTF-8 holds more than code page 932: both wave dashes are JIS X 0208's.
  EXPECT_TRUE(CheckMailSafety("〜～−－", true, false).unsendable.empty());
  EXPECT_EQ(CheckMailSafety("caf\u00E9 cafe\u0301 😀 𠮷", true, false).unsendable,
            (std::vector<std::string>{"\u00E9", "e\u0301", "😀", "𠮷"}));
  // The NEC row's ≒ (87 90) is the JIS X 0208 ≒ (81 E0) after replacing.
  const MailSafetyResult nec = CheckMailSafety("a\x87\x90", false, true);
  EXPECT_EQ(nec.line, "a\x81\xE0");
  // Bytes that are no character are not named.
  EXPECT_TRUE(CheckMailSafety("a\x80\xFD", false, false).unsendable.empty());
  EXPECT_TRUE(CheckMailSafety("a\xFF\xE3\x81", true, false).unsendable.empty());
}

// The quick looks walk a line many bytes at a time; what they find must not
// depend on where a character falls in such a step. Each piece is put at
// every offset of a long line of Japanese or ASCII text.
TEST(MailSafetyTest, FindsAnUnsendableCharacterWhereverItStands) {
  const std::string kanji = Sjis("漢字かなカナ");  // lead and trail bytes of every kind
  const std::string unsendable[] = {Sjis("①"), Sjis("ｶ"), Sjis("髙")};
  for (const std::string& bad : unsendable) {
    for (size_t at = 0; at < 40; ++at) {
      for (const bool ascii : {false, true}) {
        std::string line;
        while (line.size() < at)
          line += ascii ? std::string("ab") : kanji.substr(line.size() % 12, 2);
        line.resize(at & ~size_t{1});
        if (ascii) line.resize(at);
        line += bad;
        line += ascii ? std::string(20, 'x') : kanji + kanji;
        SCOPED_TRACE(::testing::Message() << "at " << line.size() << (ascii ? " after ASCII" : ""));
        EXPECT_EQ(CheckMailSafety(line, false, false).unsendable, std::vector<std::string>{bad});
      }
    }
  }
  // A line of sendable characters is sendable at every length, also with a
  // lead byte alone at its end.
  std::string line;
  for (int n = 0; n < 24; ++n) {
    EXPECT_TRUE(CheckMailSafety(line, false, false).unsendable.empty()) << n;
    EXPECT_TRUE(CheckMailSafety(line + "\x87", false, false).unsendable.empty()) << n;
    line += n % 3 == 0 ? std::string("a") : kanji.substr(n % 12 & ~1, 2);
  }
}

// The texts of `links` in `line`, for messages that show them.
std::vector<std::string> LinkTexts(const std::string& line, const std::vector<LinkSpan>& links) {
  std::vector<std::string> out;
  for (const LinkSpan& l : links) out.push_back(line.substr(l.begin, l.end - l.begin));
  return out;
}

// FindLinks on a buffer that holds exactly the line and its zero byte, so
// that a sanitizer build reports any read past them. The links found as on
// a processor without AVX2 are the same.
std::vector<LinkSpan> FindLinksInExactBuffer(const std::string& line, bool utf8) {
  const std::unique_ptr<char[]> buf(new char[line.size() + 1]);
  std::memcpy(buf.get(), line.data(), line.size());
  buf[line.size()] = '\0';
  std::vector<LinkSpan> out;
  FindLinks(buf.get(), line.size(), buf.get() + line.size(), utf8, false, out);
  std::vector<LinkSpan> plain;
  FindLinksWithoutAvx2(buf.get(), line.size(), buf.get() + line.size(), utf8, false, plain);
  const auto spans = [](const std::vector<LinkSpan>& links) {
    std::vector<std::pair<size_t, size_t>> out;
    for (const LinkSpan& l : links) out.emplace_back(l.begin, l.end);
    return out;
  };
  EXPECT_EQ(spans(out), spans(plain)) << "without AVX2";
  return out;
}

// The links a walk over every token of the line meets, reading a link at
// each token where one begins: what FindLinks finds without reading the
// tokens between the bytes a link needs.
std::vector<LinkSpan> LinksOfEveryToken(const std::string& line, bool utf8) {
  std::string buf = line;
  buf.push_back('\0');
  const char* end = buf.data() + line.size();
  std::vector<LinkSpan> links;
  size_t pos = 1;
  for (;;) {
    const size_t start = pos - 1;
    int64_t width = 0;
    const std::string_view token =
        utf8 ? ReadTokenUtf8(buf.data(), end, pos, false, width) : ReadToken(buf.data(), pos);
    if (IsEndMarker(token)) break;
    if (MayBeginLink(token, buf[pos - 1])) {
      const size_t n = LinkLengthAt(std::string_view(buf.data() + start, line.size() - start));
      if (n > token.size()) {
        links.push_back({start, start + n});
        pos = start + n + 1;
      }
    }
  }
  return links;
}

TEST(FindLinkTest, FindsWhatAWalkOverEveryTokenFinds) {
  // Pieces that meet in every order: links, near-links, directive tokens
  // that swallow what follows them, and double-byte characters whose trail
  // bytes are "\" (ソ 83 5C, 表 95 5C), "@" (ァ 83 40), "w" (8B 77) or
  // lead bytes themselves (亜 88 9F, ＝ 81 81).
  const std::vector<std::string> ascii = {
      "http://a.b/c", "x@y.jp",  "\\\\srv\\s", "a/b",      "www.x.jp", "Www.X.jp", "@incl(a b)",
      "@a<b/c/d",     "@x(y)",   "C:\\t\\u", "~/m",      "../p",     "ww",       "w",
      "(",            ")",       ".",        ":",        "@",        "\\",       "/",
      " ",            "  ",      "\t",       "ab",       "1,2.3",    "mailto:k@l.m", "x://",
      "\"",           "<",       ">",        "see:",     "a.",       "ftp:/x/y",
      // Runs of link characters longer than a look ahead, and what the
      // trimming of a link's end counts.
      "-a-a-a-a-a-a-a-a-a-a-a-a", std::string(40, 'b'), "))", "((", "[", "]", "://", ".jp",
      "~", "..", "x:\\", "a_(b)", "%41", "?q=1&r=2#f", "'", "!"};
  const std::vector<std::string> sjis = {Sjis("ソ"), Sjis("表"), Sjis("ァ"), "\x8B\x77",
                                         Sjis("亜"), "\x81\x81", Sjis("日本"), "\xB1"};
  const std::vector<std::string> utf8 = {"ソ", "表", "日本", "e\u0301", "\u0600", "😀", "ｱ"};
  uint32_t seed = 12345;
  const auto next = [&seed](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<size_t>(seed >> 8) % n;
  };
  for (const bool in_utf8 : {false, true}) {
    const std::vector<std::string>& wide = in_utf8 ? utf8 : sjis;
    for (int round = 0; round < 4000; ++round) {
      std::string line;
      const size_t pieces = 1 + next(round % 4 == 0 ? 40 : 12);
      for (size_t k = 0; k < pieces; ++k) {
        line += next(3) == 0 ? wide[next(wide.size())] : ascii[next(ascii.size())];
      }
      // Lines longer than one step of the quick look, with the pieces at
      // every offset.
      line = std::string(next(40), 'q') + line;
      SCOPED_TRACE(::testing::Message() << (in_utf8 ? "UTF-8: " : "Shift_JIS: ") << line);
      ASSERT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, in_utf8)),
                LinkTexts(line, LinksOfEveryToken(line, in_utf8)));
    }
  }
}

TEST(FindLinkTest, LongRunsOfLinkCharactersAreReadOnce) {
  // Runs of link characters whose every word may begin a link: each run is
  // read once from left to right (such a line of a megabyte used to take
  // minutes); the links are those a walk over every token finds.
  const std::vector<std::string> lines = {
      [] { std::string l; for (int i = 0; i < 3000; ++i) l += "-a"; return l + "/b"; }(),
      [] { std::string l; for (int i = 0; i < 3000; ++i) l += "-a"; return l + "/b/c"; }(),
      [] { std::string l = "http://x.org/a"; return l + std::string(5000, ')'); }(),
      [] { std::string l; for (int i = 0; i < 2000; ++i) l += "a@b"; return l + ".jp"; }(),
      [] { std::string l; for (int i = 0; i < 2000; ++i) l += "x:/"; return l; }(),
      // Two segments that only the last separators of a long run make.
      std::string(70, '-') + "/x/",
      std::string(70, '-') + "(a)b/c)d)",
  };
  for (const std::string& line : lines) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(line.substr(0, 40));
      EXPECT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, utf8)),
                LinkTexts(line, LinksOfEveryToken(line, utf8)));
    }
  }
}

TEST(FindLinkTest, LinksOfEveryLengthAtEveryPlaceOfTheLine) {
  // Runs of link characters of 1 to 70 bytes, links and near-links, after
  // text of 0 to 70 bytes and before a short end: the runs meet the steps
  // of the quick look, the looks at a run's markers (whose windows are
  // held within the line and its zero byte) and the line's end at every
  // offset, in lines from a few bytes to some 150.
  const auto repeat = [](const std::string& piece, size_t n) {
    std::string s;
    while (s.size() < n) s += piece;
    return s.substr(0, n);
  };
  const std::vector<std::function<std::string(size_t)>> shapes = {
      [&](size_t n) { return "http://" + repeat("a", n); },
      [&](size_t n) { return repeat("ab", n) + "@x.jp"; },
      [&](size_t n) { return "/" + repeat("a/", n); },
      [&](size_t n) { return repeat("a", n) + "/b/"; },
      [&](size_t n) { return repeat("b", n) + "/c"; },        // one separator: no link
      [&](size_t n) { return "(" + repeat("c.", n) + "@d.e)."; },
      [&](size_t n) { return "www." + repeat("w", n); },
      [&](size_t n) { return repeat("-", n) + "://x"; },
      [&](size_t n) { return "C:\\" + repeat("e", n) + ":"; },
  };
  for (const bool utf8 : {false, true}) {
    const auto enc = [utf8](const std::string& s) { return utf8 ? s : Sjis(s); };
    const std::vector<std::string> fillers = {"q", " ", enc("表"), enc("ァ") + " "};
    const std::vector<std::string> ends = {"", " ", ")", enc("。"), "/"};
    for (size_t before = 0; before <= 70; ++before) {
      for (size_t n = 0; n <= 63; n += before % 7 + 1) {
        for (size_t k = 0; k < shapes.size(); ++k) {
          const std::string& filler = fillers[(before + k) % fillers.size()];
          const std::string line = repeat(filler, before) + shapes[k](n) + ends[(n + k) % ends.size()];
          SCOPED_TRACE(::testing::Message() << (utf8 ? "UTF-8: " : "Shift_JIS: ") << line);
          ASSERT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, utf8)),
                    LinkTexts(line, LinksOfEveryToken(line, utf8)));
        }
      }
    }
  }
}

TEST(FindLinkTest, AtSignsAfterLeadBytesAtEveryPlaceOfTheLine) {
  // An "@" begins a directive token, which swallows the link characters
  // after it and also "<": "@x<a/b/c" holds no link. An "@" that is the
  // trail byte of a double-byte character (ァ is 83 40) begins none, and
  // "a/b/c" is then a link. Which it is depends on the bytes before it that
  // can be lead bytes: ＝ (81 81), ャ (83 83) and 日 (93 FA) are made of
  // them, ｱ (B1) and a letter are none. The "@" stands at every place of
  // the quick look's steps and of the line's end, after fillers that are
  // themselves lead-capable bytes, in buffers that end at the line's zero
  // byte.
  const std::vector<std::string> befores = {
      "",           "\x83",         "q\x83",         "\xB1\x83",    "\x81\x81",
      "\x81\x81\x83", "\x83\x83",     "\x83\x83\x83",   "\x88\x9F",    "\x81\x81\x81\x81\x83",
      "\x93\xFA",     "\x93\xFA\x83", "\x93\xFA\x93",   " \x83",      "\x83\x40\x83"};
  const std::vector<std::string> fillers = {"q", "\x93\xFA", "\x81\x81", " ", "\x83\x40"};
  const std::vector<std::string> afters = {"@x<a/b/c", "@x.jp a/b/c", "@b.jp", "@a/b/c/"};
  for (const bool utf8 : {false, true}) {
    for (size_t before = 0; before <= 70; ++before) {
      for (size_t k = 0; k < befores.size(); ++k) {
        const std::string& filler = fillers[(before + k) % fillers.size()];
        std::string line;
        while (line.size() < before) line += filler;
        line += befores[k] + afters[(before + k) % afters.size()];
        if ((before + k) % 3 == 0) line += " and more text";
        SCOPED_TRACE(::testing::Message() << (utf8 ? "UTF-8: " : "Shift_JIS: ") << line.size()
                                          << " bytes, " << before << " before, case " << k);
        ASSERT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, utf8)),
                  LinkTexts(line, LinksOfEveryToken(line, utf8)));
      }
    }
  }
  // The trail byte is told apart by the parity of the lead-capable bytes
  // before it, from the line's start when they all are.
  std::string lead_capable;
  for (int n = 0; n < 40; ++n) {
    for (const bool trail : {false, true}) {
      const std::string line =
          lead_capable + (trail ? "\x83" : "") + "@x<a/b/c" + std::string(30, ' ');
      SCOPED_TRACE(::testing::Message() << n << (trail ? " and a lead byte" : ""));
      EXPECT_EQ(FindLinksInExactBuffer(line, false).size(),
                (n % 2 == 1) != trail ? 1u : 0u);
    }
    lead_capable += "\x93";
  }
}

TEST(FindLinkTest, WwwLinksAtEveryPlaceOfTheLine) {
  // "www." in any case begins a link; the quick look finds it from its full
  // stop, also when the letters stand in the step before it, when the first
  // "w" is the trail byte of a double-byte character (8B 77) or when a
  // token ends among the letters.
  const std::vector<std::string> shapes = {
      "www.example.jp", "WwW.x.y/z", "\x8B\x77ww.x.jp", "ww.x.jp", "awww.x.jp", "www.", "wwww.a.b",
      "@x\x8B\x77ww.a.b c", "x.www.a.b", "(www.a.b).", "w.ww.www.a"};
  for (const bool utf8 : {false, true}) {
    for (size_t before = 0; before <= 70; ++before) {
      for (size_t k = 0; k < shapes.size(); ++k) {
        std::string line(before, (before + k) % 4 == 0 ? ' ' : 'q');
        if (before > 0 && (before + k) % 5 == 1) line.back() = '\x8B';
        line += shapes[k];
        line += std::string((before * 7 + k) % 40, (before + k) % 3 == 0 ? 'w' : ' ');
        SCOPED_TRACE(::testing::Message() << (utf8 ? "UTF-8: " : "Shift_JIS: ") << line);
        ASSERT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, utf8)),
                  LinkTexts(line, LinksOfEveryToken(line, utf8)));
      }
    }
  }
  // A link is longer than its first token: "www.x.y" alone is a word.
  EXPECT_EQ(FindLinksInExactBuffer(std::string(61, ' ') + "WwW.x.y/z", false).size(), 1u);
  EXPECT_EQ(FindLinksInExactBuffer(std::string(61, ' ') + "WwW.x.y", false).size(), 0u);
}

TEST(FindLinkTest, RunsToldInOneLookAtEveryPlaceOfTheLine) {
  // A run of link characters that begins with "/" is most often a path as
  // a whole, one that begins with "http://" or "https://" a URL, and one
  // with a single "/" between words no link, which are told without
  // walking their tokens; these are such runs and the ones that differ
  // from them in one thing: one separator only, separators with nothing
  // between, a "://" later in the run, a backslash, a last byte the
  // sentence takes or keeps, an "@", a scheme without "//" or with another
  // letter, runs of 31 to 34 bytes about the width of the look and runs
  // longer than 64. They stand at every place of the quick look's steps
  // and of the line's end, after a letter (the run is then longer), a
  // blank, a double-byte character or a lead byte whose trail the first
  // byte would be.
  const std::vector<std::string> shapes = {
      "/etc/passwd",   "/a",           "//",        "///x",        "/a/",        "//a",
      "/a//",          "/x://y/z",     "/a:/b",     "/a\\b",       "/\\",        "/a/b.",
      "/a/b)",         "(/a/b)",       "/a/b/",     "/a@b.c/d",    "/a/b:c",     "/~/x",
      "/a/" + std::string(28, 'b'), "/a/" + std::string(29, 'b'), "/a/" + std::string(30, 'b'),
      "/a/" + std::string(31, 'b'), "/" + std::string(30, 'c') + "/", "/" + std::string(31, 'c') + "/",
      "http://a.b/c",  "https://x.y/", "HTTP://X",  "hTtPs://q",   "http://",    "https://",
      "http:/x/y",     "httpx://a",    "http//a",   "http://a.b.", "http://a)",  "(http://a)",
      "http://a@b.c",  "https:/",      "httpss://a", "http:://a",   "http:abc/d",  "http:www.x.y",
      "https://a/" + std::string(54, 'd'), "https://a/" + std::string(55, 'd'),
      // One "/" between words: no link, unless something else in the run
      // makes one.
      "and/or",        "8/16",         "a,b/c",     "(a/b)",       "a/b.c",      "a.b/c",
      "~a/b",          "a~/b",         "x/www.y.z", "x/Www.y",     "a/b@c.d",    "a:/b",
      "c:/x",          "a/b\\c",      "x'/y",      "a\\b",       "a/b/c",      "-/-",
      std::string(30, 'e') + "/f", std::string(31, 'e') + "/f", std::string(32, 'e') + "/f"};
  const std::vector<std::string> befores = {" ", "q", "\x93\xFA", "\x83", ""};
  for (const bool utf8 : {false, true}) {
    for (size_t before = 0; before <= 70; ++before) {
      for (size_t k = 0; k < shapes.size(); ++k) {
        std::string line(before, (before + k) % 3 == 0 ? 'q' : ' ');
        line += befores[(before + k) % befores.size()] + shapes[k];
        // A "/" after a link character makes the walk read the run; with
        // a blank before it only a later one does.
        line += (before + k) % 4 == 0 ? "" : (before + k) % 4 == 1 ? " x/y/z" : " and more";
        SCOPED_TRACE(::testing::Message() << (utf8 ? "UTF-8: " : "Shift_JIS: ") << line);
        ASSERT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, utf8)),
                  LinkTexts(line, LinksOfEveryToken(line, utf8)));
      }
    }
  }
  const std::string line = std::string(40, ' ') + "/etc/passwd and/or";
  EXPECT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, false)),
            std::vector<std::string>{"/etc/passwd"});
}

TEST(FindLinkTest, AddressesWithEveryLinkCharacterAtEveryPlaceOfTheLine) {
  // An address is a local part of letters, digits and ". _ % + -", an
  // "@" and a domain with a full stop that is neither its first nor its
  // last byte and has a letter or digit after it. Every link character
  // stands in the local part, at its start or before the "@", and in the
  // domain, in runs of up to 40 bytes (a short run is read in one look)
  // at every place of the line.
  std::string link_characters;
  for (int c = 0x21; c < 0x7F; ++c) {
    if (link_bytes::kClass[c] & link_bytes::kChar) link_characters += static_cast<char>(c);
  }
  const std::vector<std::string> domains = {"x.jp", ".x.jp", "x.", "x", "x..jp", "x.j", "x.-",
                                            "a.b.c.d", "x.jp.", "x.jp)", "(x.jp", "x@y.z"};
  for (const bool utf8 : {false, true}) {
    for (size_t k = 0; k < link_characters.size(); ++k) {
      const std::string c(1, link_characters[k]);
      const std::vector<std::string> locals = {c + "ab", "a" + c + "b", "ab" + c, c, "a" + c,
                                               "Wab" + c, "wa" + c};
      for (size_t l = 0; l < locals.size(); ++l) {
        for (size_t d = 0; d < domains.size(); ++d) {
          const size_t before = (k * 7 + l * 5 + d * 3) % 70;
          const std::string domain =
              (k + d) % 3 == 0 ? domains[d] : (k + d) % 3 == 1 ? c + domains[d] : domains[d] + c;
          const std::string pad(((k + l + d) % 4) * 9, 'p');
          std::string line(before, (k + d) % 2 == 0 ? ' ' : 'q');
          line += pad + locals[l] + "@" + domain + ((k + l) % 2 == 0 ? " and more" : "");
          SCOPED_TRACE(::testing::Message() << (utf8 ? "UTF-8: " : "Shift_JIS: ") << line);
          ASSERT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, utf8)),
                    LinkTexts(line, LinksOfEveryToken(line, utf8)));
        }
      }
    }
  }
}

TEST(FindLinkTest, RunsReadFromTheirFirstTokenAtEveryPlaceOfTheLine) {
  // Most runs of link characters hold one link that their first token
  // begins, or the token after a bracket, a quotation mark or the like:
  // an address, or a path that a separator begins, of up to 64 bytes,
  // which the sentence's punctuation may follow. These are told in one
  // look; here are such runs and the ones that differ from them in one
  // thing (a token before the word that may begin a link, a "w" that may
  // begin "www.", a byte no local part holds, a domain without a full
  // stop, a ":" or a separator in an address, brackets that balance, a
  // "://", one separator or separators with nothing between, runs about
  // the width of one look or of two). They stand at every place of the
  // quick look's steps and of the line's end, from its first byte on,
  // after a letter (the run is then longer), a blank, a double-byte
  // character, a lead byte whose trail the first byte would be, or the
  // start of the line.
  const std::vector<std::string> shapes = {
      "a@b.jp", "(a@b.jp)", "(a@b.jp).", "'a@b.jp',", "[x.y@z.jp]", "-a@b.jp", "_a@b.jp",
      "a,b@c.jp", "wa@b.jp", "Wa@b.jp", "www.a@b.jp", "9@b.jp", "a@b", "a@.jp", "a@b.", "a@b.-",
      "a@b.jp@c", "a.@b.jp", "((a@b.jp))", "?a@b.jp", "~a@b.jp", ".a@b.jp", "..a@b.jp", "a@b.jp:",
      "a@b.jp;!?", "a@b.jp:/x", "a@b.jp/x", "a(b)@c.jp", "a@b.jp)", "a@b(c).jp)", "a@b.jp]",
      "@a.b.jp", "@a@b.jp", "a@@b.jp", "a%b+c@d-e.jp", "a~b@c.jp", "a=b@c.jp",
      "abcdefghij.klmnopqrst@uvwxyz.example.jp", "(abcdefghijklmnopqrstuvwxy@z.jp).",
      "/a/b", "/a/b.", "/a/b,", "/a/b)", "(/a/b)", "/a/b))", "/a/(b)", "/a/b:", "/a/b'", "/a/b.)",
      "\\\\srv\\share", "\\a\\b.", "\\a/b/", "//", "//.", "/a//", "/.", "/a", "/a/b://c",
      "/x://y/z.", "/a@b.c/d", "[/a/b]", "'/a/b'.", "/a/b]", "/a/[b]]",
      "/" + std::string(40, 'a') + "/b.", "/usr/" + std::string(50, 'x') + "/y,",
      "/" + std::string(62, 'c') + "/", "/" + std::string(63, 'c') + "/",
      "/" + std::string(30, 'd') + "//", "/" + std::string(31, 'd') + "/e)",
      "/" + std::string(29, 'f') + "://g/h", "\\" + std::string(45, 'h') + "\\i;"};
  const auto repeat = [](const std::string& piece, size_t n) {
    std::string s;
    while (s.size() < n) s += piece;
    return s.substr(0, n);
  };
  for (const bool utf8 : {false, true}) {
    const auto enc = [utf8](const std::string& s) { return utf8 ? s : Sjis(s); };
    const std::vector<std::string> fillers = {"q", " ", enc("表"), enc("ァ") + " "};
    const std::vector<std::string> befores = {"", " ", "q", enc("日"), "\x83"};
    const std::vector<std::string> afters = {"", " and more", enc("。"), ".", "x y/z", "\xE0"};
    for (size_t before = 0; before <= 70; ++before) {
      for (size_t k = 0; k < shapes.size(); ++k) {
        const std::string line = repeat(fillers[(before + k) % fillers.size()], before) +
                                 befores[(before * 3 + k) % befores.size()] + shapes[k] +
                                 afters[(before + k) % afters.size()];
        SCOPED_TRACE(::testing::Message() << (utf8 ? "UTF-8: " : "Shift_JIS: ") << line);
        ASSERT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, utf8)),
                  LinkTexts(line, LinksOfEveryToken(line, utf8)));
      }
    }
  }
  // The link of such a run, with what the sentence takes left out.
  const std::string line = std::string(40, ' ') + "(" + std::string(20, 'a') + "@b.jp). " +
                           "/" + std::string(40, 'c') + "/d.e.";
  EXPECT_EQ(LinkTexts(line, FindLinksInExactBuffer(line, false)),
            (std::vector<std::string>{std::string(20, 'a') + "@b.jp",
                                      "/" + std::string(40, 'c') + "/d.e"}));
}

TEST(MailSafetyTest, EachLineGetsOneMessageAndTheLayoutUsesThePlainForms) {
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "Shift_JIS");
    const auto enc = [utf8](const std::string& s) { return utf8 ? s : Sjis(s); };
    const std::string draft = enc("①と㈱\r\n普通の行\r\n@nop\r\nｱｲ①\r\n@nop\r\n");
    struct Run {
      int32_t mode;
      std::vector<std::string> out;
      std::vector<std::string> err;
    };
    const Run runs[] = {
        {0, {"①と㈱", "普通の行", "ｱｲ①"}, {}},
        {1,
         {"①と㈱", "普通の行", "ｱｲ①"},
         {"TEST.MPP     1 : ISO-2022-JP で送れない文字があります: ① ㈱",
          "TEST.MPP     4 : ISO-2022-JP で送れない文字があります: ｱ ｲ ①"}},
        {2,
         {"(1)と(株)", "普通の行", "アイ(1)"},
         {"TEST.MPP     1 : ISO-2022-JP で送れない文字を置き換えました: ① ㈱",
          "TEST.MPP     4 : ISO-2022-JP で送れない文字を置き換えました: ｱ ｲ ①"}},
    };
    for (const Run& r : runs) {
      SCOPED_TRACE("MailSafety=" + std::to_string(r.mode));
      testing::EngineFixture f;
      f.engine.utf8 = utf8;
      f.engine.layout.MailSafety = r.mode;
      ASSERT_TRUE(f.RunPost(draft).ok());
      std::vector<std::string> out, err;
      for (const std::string& l : r.out) out.push_back(enc(l));
      for (const std::string& l : r.err) err.push_back(enc(l));
      EXPECT_EQ(f.Lines("TEST.TXT"), out);
      EXPECT_EQ(f.Lines("TEST.ERR"), err);
      EXPECT_EQ(f.host.report, err);
    }
  }
}

}  // namespace
}  // namespace quillox
