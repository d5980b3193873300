#include "base/sjis_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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

// A converter that keeps its conversion open converts every text as a
// conversion of the whole text does, also where it cuts the text into ASCII
// and the stretches between (a trail byte in the ASCII range, a lead byte
// before a byte that is no trail byte or at the end, cut UTF-8), and also
// once the stretches it keeps have been replaced by newer ones.
TEST(SjisCodecTest, DisplayConverterConvertsAsTheWholeTextDoes) {
  const std::string pieces[] = {
      "a",        " ",        "\x5c",    "~",        "\n",       "\x82\xa0",  // あ
      "\x83\x5c", "\x95\x7e", "\x81\x40", "\x87\x40", "\xb1",       "\x82",
      "\x82\x20", "\x80",     "\xa0",     "\xfd",     "\xff",      "\xe3\x81\x82",
      "\xe3\x81", "\xc3",     "\xef\xbd\xb1", "\xf0\x9f\x98\x80", "\xed\xa0\x80",
      // ASCII long enough to be looked at a word at a time
      "A.MPP    12 : ", "0123456", " output = 12345",
  };
  std::mt19937 random(932);
  for (const char* from : {"CP932", "UTF-8"}) {
    for (const char* to : {"UTF-8", "EUC-JP"}) {
      SCOPED_TRACE(std::string(from) + " to " + to);
      DisplayConverter converter(to, from);
      for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
        const std::string want = ConvertForDisplay(to, from, text);
        ASSERT_EQ(converter.Convert(text), want) << round;
        // Appended after what a line holds already.
        std::string line = "quillox-cli: ";
        converter.AppendConverted(text, line);
        ASSERT_EQ(line, "quillox-cli: " + want) << round;
      }
    }
  }
  DisplayConverter converter("UTF-8", "CP932");
  EXPECT_EQ(converter.Convert("A.MPP    12 : \x82\xa0 output = 3"), "A.MPP    12 : \xe3\x81\x82 output = 3");
  EXPECT_EQ(converter.Convert("\x82"), "?");
  EXPECT_EQ(converter.Convert("x\x82\x20y\x83\x5c"), "x? y\xe3\x82\xbd");
}

}  // namespace
}  // namespace quillox
