#include "base/dbcs.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

TEST(IsLeadByteTest, CodePage932Ranges) {
  const struct {
    unsigned char b;
    bool lead;
  } cases[] = {
      {0x00, false}, {0x40, false}, {0x5C, false}, {0x7F, false}, {0x80, false},
      {0x81, true},  {0x9F, true},  {0xA0, false}, {0xB1, false},  // half-width katakana
      {0xDF, false}, {0xE0, true},  {0xFC, true},  {0xFD, false}, {0xFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int{c.b});
    EXPECT_EQ(IsLeadByte(c.b), c.lead);
    EXPECT_EQ(IsLeadByte(static_cast<char>(c.b)), c.lead);
  }
}

TEST(TrimTest, BlanksAreSpaceAndTabOnly) {
  const std::string fw = Sjis("　");  // full-width space: not a blank
  const struct {
    std::string in, left, right, both;
  } cases[] = {
      {"", "", "", ""},
      {" \t \t", "", "", ""},
      {"  ab c\t ", "ab c\t ", "  ab c", "ab c"},
      {fw + " x " + fw, fw + " x " + fw, fw + " x " + fw, fw + " x " + fw},
      {" " + fw + "x", fw + "x", " " + fw + "x", fw + "x"},
      {"\r\nx\r\n", "\r\nx\r\n", "\r\nx\r\n", "\r\nx\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input \"" + c.in + "\"");
    EXPECT_EQ(TrimLeftBlanks(c.in), c.left);
    EXPECT_EQ(TrimRightBlanks(c.in), c.right);
    EXPECT_EQ(TrimBlanks(c.in), c.both);
  }
}

TEST(PadLeftTest, TrimsThenRightAligns) {
  const struct {
    std::string in;
    int32_t width;
    std::string out;
  } cases[] = {
      {"(7)", 7, "    (7)"},  {"5 ", 2, " 5"},    // the trailing blank goes first
      {"\t12\t", 5, "   12"}, {"123", 2, "123"},  // never cut
      {"12", 2, "12"},        {"", 3, "   "},    {" x ", 0, "x"}, {" x ", -4, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.in + "\" to width " + std::to_string(c.width));
    EXPECT_EQ(PadLeft(c.in, c.width), c.out);
  }
}

TEST(NextCharPosTest, StepsOverWholeCharacters) {
  // a, ソ (83 5C), b, then a lead byte alone in the last position.
  const std::string s =
      "a\x83\x5C"
      "b\x83";
  const struct {
    size_t from, to;
  } cases[] = {
      {1, 2}, {2, 4}, {4, 5}, {5, 6},  // a lead byte in the last position counts as one byte
      {6, 6},                          // beyond the end: stays
      {9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from));
    size_t pos = c.from;
    NextCharPos(s, pos);
    EXPECT_EQ(pos, c.to);
  }
  size_t pos = 1;
  NextCharPos("", pos);
  EXPECT_EQ(pos, 1u);
}

TEST(CharPosTest, MatchesOnlyAtCharacterStarts) {
  const std::string so = "\x83\x5C";      // ソ: its trail byte is the backslash
  const std::string hyo = "\x95\x5C";     // 表
  const std::string a_kata = "\x83\x41";  // ア: its trail byte is "A"
  const struct {
    const char* what;
    std::string needle, haystack;
    size_t pos;
  } cases[] = {
      {"backslash in ソ alone", "\\", so, 0},
      {"backslash after ソ", "\\", so + "\\", 3},
      {"A inside ア", "A", a_kata + "xA", 4},
      {"two-byte needle in a list", so, hyo + Sjis("、") + so, 5},
      {"two-byte needle straddling characters", "\x5C\x95", so + hyo, 0},
      {"first of several", "b", "abcb", 2},
      {"at the very end", "cb", "abcb", 3},
      {"whole haystack", "abc", "abc", 1},
      {"needle longer than haystack", "abcd", "abc", 0},
      {"case matters", "A", "abc", 0},
      {"empty needle", "", "abc", 1},
      {"empty needle, empty haystack", "", "", 1},
      {"empty haystack", "a", "", 0},
      {"lead byte alone at the end", "\x83", "a\x83", 2},
      {"lead byte alone as start of a character", "\x83", so, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CharPos(c.needle, c.haystack), c.pos);
  }
  // A byte-wise search would find the trail byte.
  EXPECT_EQ(so.find('\\'), 1u);
}

TEST(CharPosTest, EmptyViewsWithoutData) {
  EXPECT_EQ(CharPos(std::string_view(), std::string_view()), 1u);
  EXPECT_EQ(CharPos(std::string_view(), "abc"), 1u);
  EXPECT_EQ(CharPos("a", std::string_view()), 0u);
}

TEST(AsciiCaseTest, ChangesAsciiLettersOnly) {
  const std::string a_kata = "\x83\x41";  // ア: trail byte "A"
  const std::string fw_a = "\x82\x81";    // ａ: trail byte 0x81
  EXPECT_EQ(AsciiLower("@NoP"), "@nop");
  EXPECT_EQ(AsciiUpper(".mpp"), ".MPP");
  EXPECT_EQ(AsciiLower(a_kata + "A"), a_kata + "a");
  EXPECT_EQ(AsciiUpper("\x83\x61"
                       "a"),
            "\x83\x61"
            "A");  // trail byte "a" stays
  EXPECT_EQ(AsciiLower(fw_a + "Z"), fw_a + "z");
  EXPECT_EQ(AsciiLower("\xB1Q"), "\xB1q");  // half-width katakana is one byte
}

}  // namespace
}  // namespace quillox
