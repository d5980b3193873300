#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/sjis_codec.h"
#include "base/utf8.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

TEST(SjisToUtf8LossyTest, GoodTextConvertsExactly) {
  for (const std::string utf8 : {"", "abc", "会議のお知らせ", "ｶﾀｶﾅ と 表示\\~", "①髙"}) {
    EXPECT_EQ(SjisToUtf8Lossy(Sjis(utf8)), utf8);
  }
}

TEST(SjisToUtf8LossyTest, DamageBecomesReplacementCharactersOnly) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string sjis, utf8;
  };
  const std::vector<Case> cases = {
      {"a\x81", "a" + r},  // lead byte at the end
      {Sjis("会") + "\x81\x7f" + "b", "会" + r +
                                          "\x7f"
                                          "b"},  // impossible trail
      {"\x81\x20x", r + " x"},                   // impossible trail: it stays a space
      {"\xA0z", r + "z"},                        // an undefined single byte
      {Sjis("表") + "\xFF" + Sjis("示"), "表" + r + "示"},
  };
  for (const Case& c : cases) EXPECT_EQ(SjisToUtf8Lossy(c.sjis), c.utf8);
}

TEST(Utf8LossyTest, GoodTextStaysDamageBecomesReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"会議のお知らせ ☕ 𠮷 é", "会議のお知らせ ☕ 𠮷 é"},
      {"a\x80"
       "b",
       "a" + r + "b"},                      // a stray continuation byte
      {"\xC0\xAF", r + r},                  // an overlong "/"
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xE4\xBC", r + r},                  // cut short at the end
      {"\xE4\xBCx", r + r + "x"},           // cut short before a byte
      {Sjis("会"), r + r},                  // 89 EF: Shift_JIS is no UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8Lossy(c.in), c.out) << c.in;
}

// A file's name in a job's texts: Shift_JIS where it can be, one "?" for
// each character (or stray byte) it cannot be; UTF-8 jobs take it whole.
TEST(ShownNameOfTest, StandInsForWhatCodePage932CannotHold) {
  struct Case {
    std::string native, sjis_shown;  // sjis_shown as UTF-8
  };
  const std::vector<Case> cases = {
      {"d.mpp", "d.mpp"},
      {"見積書.mpp", "見積書.mpp"},
      {"見積〜改訂.mpp", "見積～改訂.mpp"},  // held, as code page 932 holds it
      {"Café.mpp", "Caf?.mpp"},
      {"文档.mpp", "文档.mpp"},
      {"한글.mpp", "??.mpp"},
      {"😀😀.mpp", "??.mpp"},
      {"a\xFF\xFE"
       "b",
       "a??b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(ShownNameOf(c.native, false), testing::Sjis(c.sjis_shown));
    EXPECT_EQ(ShownNameOf(c.native, true), c.native);
  }
  EXPECT_EQ(NativeNameOf(testing::Sjis("見積～改訂.mpp"), false), "見積～改訂.mpp");
  EXPECT_EQ(NativeNameOf("\x82", false), std::nullopt);
  EXPECT_EQ(NativeNameOf("\x82", true), "\x82");
}

}  // namespace
}  // namespace quillox
