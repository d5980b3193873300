#include "base/sjis_codec.h"

#include <gtest/gtest.h>

namespace quillox {
namespace {

struct CodecCase {
  const char* what;
  std::string sjis;
  std::string utf8;
};

// Characters whose mapping differs between the Shift_JIS variants: code
// page 932 is the one the mail was written in.
TEST(SjisCodecTest, MapsLikeCodePage932BothWays) {
  const CodecCase cases[] = {
      {"ASCII", "abc", "abc"},
      {"0x5C is the backslash, not the yen sign", "\x5c", "\\"},
      {"0x7E is the tilde, not the overline", "\x7e", "~"},
      {"hiragana", "\x82\xa0", "\xe3\x81\x82"},                           // あ
      {"wave dash is the full-width tilde", "\x81\x60", "\xef\xbd\x9e"},  // ～
      {"NEC special: circled one", "\x87\x40", "\xe2\x91\xa0"},           // ①
      {"half-width katakana", "\xb1", "\xef\xbd\xb1"},                    // ｱ
      {"trail byte 0x5C", "\x83\x5c", "\xe3\x82\xbd"},                    // ソ
      {"full-width space", "\x81\x40", "\xe3\x80\x80"},
      {"CR LF", "\r\n", "\r\n"},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8);
    EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis);
  }
}

TEST(SjisCodecTest, RefusesWhatCannotBeConverted) {
  EXPECT_EQ(Utf8ToSjis("\xf0\x9f\x98\x80"), std::nullopt);  // an emoji
  EXPECT_EQ(Utf8ToSjis("\xc3"), std::nullopt);              // cut UTF-8
  EXPECT_EQ(SjisToUtf8("\x82"), std::nullopt);              // lone lead byte
  EXPECT_EQ(SjisToUtf8("\x82\x20"), std::nullopt);          // invalid trail byte
}

TEST(SjisCodecTest, DisplayReplacesOnlyTheBadBytes) {
  EXPECT_EQ(SjisToDisplay("UTF-8",
                          "a\x82\x20"
                          "b"),
            "a? b");
  EXPECT_EQ(SjisToDisplay("UTF-8", "\x82\xa0"), "\xe3\x81\x82");
  EXPECT_EQ(SjisToDisplay("EUC-JP", "\x82\xa0"), "\xa4\xa2");
}

}  // namespace
}  // namespace quillox
