/*
 * Checks the conversion of Shift_JIS mail text to UTF-8, for whole and for damaged input, and the
 * bounds of the lead-byte ranges.
 */
#include "assist/sjis_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/test_util.h"

namespace crvl {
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
  // 0x7F cannot be a trail byte, so 0x81 alone is replaced and 0x7F is read again as a character.
  // It stands in a literal apart from the b, which would otherwise count as another hex digit of
  // the escape.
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

TEST(IsSjisLeadByteTest, Ranges) {
  EXPECT_FALSE(IsSjisLeadByte(0x80));
  EXPECT_TRUE(IsSjisLeadByte(0x81));
  EXPECT_TRUE(IsSjisLeadByte(0x9F));
  // 0xA0 and 0xDF border the gap between the two lead ranges, where half-width katakana are single
  // bytes.
  EXPECT_FALSE(IsSjisLeadByte(0xA0));
  EXPECT_FALSE(IsSjisLeadByte(0xDF));
  EXPECT_TRUE(IsSjisLeadByte(0xE0));
  EXPECT_TRUE(IsSjisLeadByte(0xFC));
  EXPECT_FALSE(IsSjisLeadByte(0xFD));
}

}  // namespace
}  // namespace crvl
