// The mail-aware layout options: links kept whole, clean breaks and the
// characters ISO-2022-JP cannot carry, in both encodings. The same jobs
// without the options are laid out as before (the worked examples of
// engine/wrapper_test.cc run with every option off).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/links.h"
#include "engine/mail_safety.h"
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
      {"URL:https://example.org, www.example.org.", {"https://example.org", "www.example.org"}},
      {"mailto:taro@example.jp? 'hanako.s+ml@mail.example.co.jp'",
       {"mailto:taro@example.jp", "hanako.s+ml@mail.example.co.jp"}},
      {"参照https://example.org/日本", {"https://example.org/"}},
      {"paths /usr/local/bin, ~/mail, C:\\tmp\\a.txt and ../x",
       {"/usr/local/bin", "~/mail", "C:\\tmp\\a.txt", "../x"}},
      {"no links: a/b, and/or, user@host, http: or www.", {}},
      {"e.g. 3.14 or 1,000.5", {}},
  };
  for (const Case& c : cases) {
    for (const bool utf8 : {false, true}) {
      SCOPED_TRACE(c.line + (utf8 ? " (UTF-8)" : " (Shift_JIS)"));
      const std::string line = utf8 ? c.line : Sjis(c.line);
      std::vector<std::string> found;
      for (LinkSpan s = FindLink(line, 0, utf8); s.begin < line.size();
           s = FindLink(line, s.end, utf8)) {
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
  const std::string line = Sjis("ソフト表示ソ");
  EXPECT_EQ(FindLink(line, 0, false).begin, line.size());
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
const std::string kLong1 = "TEST.MPP     1 : 行長が許容範囲を超えました output = 1";
const std::string kLong2 = "TEST.MPP     1 : 行長が許容範囲を超えました output = 2";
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
      {"a line without links is laid out as without the option",
       keep,
       20,
       "彼は「今日は雨です。」と言った。あしたは晴れ。",
       {"彼は「今日は雨です。」", "と言った。あしたは晴", "れ。"},
       {}},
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
                   {}}},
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

TEST(FindLinkTest, QuickLookForALinkSeesItAtEveryOffset) {
  // The rule the quick look stands for, one byte at a time.
  const auto may_hold_link = [](std::string_view l) {
    for (size_t i = 0; i < l.size(); ++i) {
      const char c = l[i];
      const bool after_ascii =
          i > 0 && (link_bytes::IsAlnum(static_cast<unsigned char>(l[i - 1])) || l[i - 1] == '.');
      if (c == '/' || (c == ':' && i + 1 < l.size() && l[i + 1] == '\\') ||
          ((c == '@' || c == '\\') && after_ascii) || l.substr(i, 4) == "www." ||
          l.substr(i, 4) == "WWW.") {
        return true;
      }
    }
    return false;
  };
  struct Case {
    std::string piece;
    bool link;
  };
  const Case cases[] = {
      {"/", true},    {"C:\\", true}, {"a@b", true},          {".@", true},
      {"a\\b", true}, {"www.", true}, {"WWW.", true},         {"wWw.", false},
      {"ww.", false}, {"www", false}, {":", false},           {": \\", false},
      {"@b", false},  {" \\", false}, {Sjis("ソ表@"), false}, {Sjis("ソ\\"), false},
      {"w", false},   {"W", false},
  };
  const std::string filler = Sjis("あいう") + " xyz ";  // no byte of it is looked at closer
  for (const Case& c : cases) {
    for (size_t before = 0; before < 36; ++before) {
      for (size_t after = 0; after < 20; after += 3) {
        std::string line;
        for (size_t i = 0; line.size() < before; ++i) line += filler[i % filler.size()];
        line.resize(before);
        // A cut lead byte would pair with the piece: end the prefix on ASCII.
        if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0x80) line.back() = 'q';
        if (c.piece[0] == '@' || c.piece[0] == '\\' || c.piece[0] == ':') {
          if (!line.empty()) line.back() = ' ';
        }
        line += c.piece;
        line += std::string(after, ' ');
        SCOPED_TRACE(::testing::Message() << "\"" << c.piece << "\" after " << before << " bytes, "
                                          << after << " blanks after it");
        EXPECT_EQ(LineMayHoldLink(line), may_hold_link(line));
        EXPECT_EQ(LineMayHoldLink(line), c.link);
      }
    }
  }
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
