// The property that ties the two encodings together: with ambiguous-width
// characters two columns wide, formatting the UTF-8 form of a Shift_JIS
// draft gives the UTF-8 form of the Shift_JIS result, messages included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/engine_fixture.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::EngineFixture;
using testing::Sjis;
using testing::Utf8;

// Pieces of text lines, in UTF-8. Code page 932 characters of every kind:
// ASCII words and punctuation, blanks, tabs, the ideographic space, kana,
// kanji, half-width katakana, brackets, ambiguous-width symbols, and the
// bytes the reader treats specially. (The half-width voiced sound marks are
// left out: Unicode joins them to the kana before them, so in UTF-8 they
// never start a line, while in Shift_JIS they are tokens of their own.)
const char* const kPieces[] = {
    "a", "word", "1,000.5", "e.g.", " ",  " ",  "\t", "\u3000", "あ", "いう", "漢字", "ｶﾅ",
    "ｰ", "「",   "」",      "、",   "。", "（", "）", "①",      "∥",  "―",    "\\",   "~",
    "@", "@n",   "\"",      "(",    ")",  ",",  ".",  "＼",     "ー", "×",    "§",    "Ω",
};
const char* const kDirectiveLines[] = {
    "@n",
    "@i+",
    "@i-",
    "@nc",
    "@~2",
    "@~0",
    "@sep",
    "@sep(=,\"見出し\",t,15)",
    "@sep(*,'ab',b)",
    "@setv(rp,12)",
    "@setv(rs,\"」。）\")",
    "@setv(re,「)",
    "@setv(refs,'＞ ')",
    "@setv(tabs,3)",
    "@nop",
    "@sep(ab)",
    "@setv(rp,x)",
};

// Pieces of links and of what comes close to one, for the layout options.
const char* const kLinkPieces[] = {
    "https://example.org/a",
    "/usr/bin",
    "~/",
    "./x",
    "C:\\tmp\\a",
    "x@y.jp",
    "www.q.jp",
    "a/b",
    ":",
    "/",
    "@",
    "-",
    "_",
    ".",
    "ソ\\",
    "ァ@x.jp",
    "ソ/a/b",
    "（https://a.b/c）",
    "メール：t@e.jp",
};

std::string Draft(std::mt19937& rng, bool with_links = false) {
  std::string draft;
  const int lines = std::uniform_int_distribution<int>(1, 12)(rng);
  for (int l = 0; l < lines; ++l) {
    if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) {
      draft += kDirectiveLines[std::uniform_int_distribution<size_t>(
          0, std::size(kDirectiveLines) - 1)(rng)];
    } else {
      const int pieces = std::uniform_int_distribution<int>(0, 30)(rng);
      for (int p = 0; p < pieces; ++p) {
        if (with_links && std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
          draft += kLinkPieces[std::uniform_int_distribution<size_t>(
              0, std::size(kLinkPieces) - 1)(rng)];
        } else {
          draft += kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(rng)];
        }
      }
    }
    draft += "\r\n";
  }
  return draft;
}

iniT Settings(std::mt19937& rng, bool utf8) {
  const auto text = [utf8](const char* s) { return utf8 ? std::string(s) : Sjis(s); };
  const auto n = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  iniT ini;
  ini.rp = n(0, 30);
  ini.rpa = n(0, 4);
  ini.rpm = n(0, 10);
  ini.tabs = n(0, 8);
  ini.inds = n(0, 4);
  ini.refs = text(n(0, 1) ? ">" : "｜");
  ini.rs = n(0, 3) ? text("、。」）ー ") : "";
  ini.re = n(0, 3) ? text("「（") : "";
  return ini;
}

struct Result {
  std::string out;
  std::string err;
  std::vector<std::string> report;
};

Result RunDraft(const std::string& draft, const iniT& ini, bool utf8,
                const LayoutOptions& layout = {}) {
  EngineFixture f;
  f.engine.utf8 = utf8;
  f.engine.ambiguousWide = utf8;
  f.engine.layout = layout;
  f.UseSettings(ini);
  EXPECT_TRUE(f.RunPost(draft).ok());
  Result r;
  r.out = f.fs.Get("TEST.TXT");
  r.err = f.fs.Exists("TEST.ERR") ? f.fs.Get("TEST.ERR") : "";
  r.report = f.host.report;
  return r;
}

TEST(Utf8Property, Utf8LayoutOfAShiftJisDraftIsTheUtf8FormOfItsShiftJisLayout) {
  std::mt19937 rng(20261220);
  for (int i = 0; i < 3000; ++i) {
    const std::string draft_utf8 = Draft(rng);
    const uint32_t seed = rng();
    std::mt19937 a(seed), b(seed);
    const Result sjis = RunDraft(Sjis(draft_utf8), Settings(a, false), false);
    const Result utf8 = RunDraft(draft_utf8, Settings(b, true), true);
    const std::vector<std::string> want = testing::SplitCrLf(Utf8(sjis.out));
    const std::vector<std::string> got = testing::SplitCrLf(utf8.out);
    for (size_t l = 0; l < want.size() && l < got.size(); ++l) {
      ASSERT_EQ(want[l], got[l]) << "output line " << l + 1 << " of draft:\n" << draft_utf8;
    }
    ASSERT_EQ(want.size(), got.size()) << "draft:\n" << draft_utf8;
    ASSERT_EQ(Utf8(sjis.err), utf8.err) << "draft:\n" << draft_utf8;
    ASSERT_EQ(sjis.report.size(), utf8.report.size());
    for (size_t m = 0; m < sjis.report.size(); ++m) {
      ASSERT_EQ(Utf8(sjis.report[m]), utf8.report[m]);
    }
  }
}

// The same with links kept whole and clean breaks: the options lay out
// both encodings alike (a Shift_JIS trail byte, the 5C of ソ or the 40 of
// ァ, is never taken for a byte of a link).
TEST(Utf8Property, TheLayoutOptionsLayOutBothEncodingsAlike) {
  std::mt19937 rng(20261221);
  for (int i = 0; i < 800; ++i) {
    const std::string draft_utf8 = Draft(rng, /*with_links=*/true);
    const uint32_t seed = rng();
    std::mt19937 a(seed), b(seed);
    const LayoutOptions layout{.KeepUrls = (i % 3) != 1, .CleanBreaks = (i % 3) != 0};
    const Result sjis = RunDraft(Sjis(draft_utf8), Settings(a, false), false, layout);
    const Result utf8 = RunDraft(draft_utf8, Settings(b, true), true, layout);
    ASSERT_EQ(Utf8(sjis.out), utf8.out) << "draft:\n" << draft_utf8;
    ASSERT_EQ(Utf8(sjis.err), utf8.err) << "draft:\n" << draft_utf8;
  }
}

}  // namespace
}  // namespace quillox
