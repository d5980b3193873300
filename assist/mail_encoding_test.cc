/*
 * Checks the conversion of mail text to UTF-8 and the status-bar note that goes with it. NoteOf
 * chains the calls as a table of mails needs them: first the look of the unconverted mail, then
 * the damage in address and title, then the conversion of the body, and last the choice of the
 * note. The MailLinesToUtf8 tests compare the block-wise conversion with text built by hand or
 * with MailTextToUtf8 run on each line. That conversion uses up its input and sets the damage flag
 * without clearing it, so expected values are built beforehand and the flag is reset between
 * calls.
 */
#include "assist/mail_encoding.h"

#include <gtest/gtest.h>

#include "assist/test_util.h"

namespace crvl {
namespace {

using testing::Sjis;

MailParts Mail(std::string address, std::string title, std::vector<std::string> body) {
  return MailParts{std::move(address), std::move(title), std::move(body)};
}

// What the status bar says of a mail, as the window finds it: the look of
// the mail before the conversion, the damage met by the conversion.
std::string NoteOf(MailParts parts, bool utf8) {
  // Must come before MailLinesToUtf8, which lets go of the body lines this check reads. `parts` is
  // taken by value, so the table's const cases stay whole.
  const bool looks_utf8 = MailLooksLikeUtf8(parts);
  // The flag may already be true when it goes into the body conversion. A bad title over a body of
  // "ok" gets its note just because the conversion leaves a true flag alone.
  bool damaged = IsDamaged(parts.Address, utf8) || IsDamaged(parts.Title, utf8);
  MailLinesToUtf8(parts.Body, utf8, &damaged);
  return MailEncodingNote(utf8, looks_utf8, damaged);
}

TEST(MailEncodingNoteTest, WrongEncodingAndDamageAreSaid) {
  struct Case {
    const char* what;
    MailParts parts;
    bool utf8;
    const char* note;  // nullptr: none
  };
  const std::string long_utf8 = std::string(70000, 'a') + std::string(20000, 'x') + "見";
  // Each round adds 6 bytes, so the line ends at 70002 bytes, past the 64 KiB that are looked at.
  // 65536 is not a multiple of 3, the size of each character here.
  std::string cut_utf8;
  while (cut_utf8.size() < 70000) cut_utf8 += "見積";  // the sniff cuts a character
  // ASCII alone is valid UTF-8 but has no multi-byte character, so it gets no note. A mail that
  // really holds U+FFFD gets none either: damage cannot be found by searching the output for that
  // character.
  const Case cases[] = {
      {"Shift_JIS mail", Mail("x@y.z", Sjis("見積書"), {Sjis("本文です"), "ascii"}), false,
       nullptr},
      {"ASCII only", Mail("x@y.z", "Hi", {"body"}), false, nullptr},
      {"UTF-8 mail read as Shift_JIS", Mail("x@y.z", "見積書", {"本文です"}), false,
       kMailLooksUtf8Note},
      {"UTF-8 only in the body", Mail("x@y.z", "Hi", {"", "こんにちは"}), false,
       kMailLooksUtf8Note},
      {"a long UTF-8 line", Mail("x@y.z", "Hi", {cut_utf8}), false, kMailLooksUtf8Note},
      {"Shift_JIS with an undefined pair", Mail("x@y.z", "Hi", {Sjis("本") + "\x85\x40"}), false,
       kMailNotSjisNote},
      {"Shift_JIS with a lone lead byte", Mail("x@y.z", "Hi", {"ab\x81"}), false, kMailNotSjisNote},
      {"Shift_JIS with a bad title", Mail("x@y.z", "\xFF\xFF", {"ok"}), false, kMailNotSjisNote},
      {"UTF-8 mail", Mail("x@y.z", "見積書", {"本文です"}), true, nullptr},
      {"UTF-8 mail holding U+FFFD itself", Mail("x@y.z", "Hi", {"\xEF\xBF\xBD"}), true, nullptr},
      {"UTF-8 mail with Shift_JIS bytes", Mail("x@y.z", "Hi", {"ok", Sjis("本文")}), true,
       kMailNotUtf8Note},
      {"UTF-8 mail with a bad title", Mail("x@y.z", "\xFF", {"ok"}), true, kMailNotUtf8Note},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null `note` becomes "", as a std::string cannot be compared with a null pointer.
    EXPECT_EQ(NoteOf(c.parts, c.utf8), c.note != nullptr ? c.note : "");
  }
}

}  // namespace
}  // namespace crvl

namespace crvl {
namespace {

TEST(MailLinesToUtf8Test, ALongLineWithDamageLosesOnlyTheDamage) {
  std::string sjis, utf8;
  for (int i = 0; i < 100000; ++i) sjis += Sjis("長");
  for (int i = 0; i < 100000; ++i) utf8 += "長";
  // The bad byte sits after 200000 bytes of whole pairs, so the text behind it converts properly
  // only if reading resumes at the very next byte.
  std::vector<std::string> lines = {sjis + "\xFF" + sjis, sjis};
  bool damaged = false;
  const std::vector<std::string> out = MailLinesToUtf8(lines, false, &damaged);
  ASSERT_EQ(out.size(), 2u);
  // Compared inside EXPECT_TRUE, so a failure does not print two strings of 600003 bytes.
  EXPECT_TRUE(out[0] == utf8 + "\xEF\xBF\xBD" + utf8);
  EXPECT_TRUE(out[1] == utf8);
  EXPECT_TRUE(damaged);
}

TEST(MailLinesToUtf8Test, EveryLineAsItsOwnConversionAcrossBlocks) {
  // Damage at line ends, empty lines, and enough lines for several blocks.
  std::vector<std::string> lines = {Sjis("見積書"),
                                    "",
                                    "ab\x81",
                                    "\x82",
                                    Sjis("件") + "\xFF",
                                    std::string(300000, 'a') + Sjis("長い")};
  for (int i = 0; i < 5000; ++i) lines.push_back(Sjis("行") + std::to_string(i));
  std::vector<std::string> expected;
  // Filled before the call under test, because MailLinesToUtf8 empties its input as it goes. The
  // lone lead bytes at line ends must not swallow anything of the line that follows.
  for (const std::string& line : lines) expected.push_back(MailTextToUtf8(line, false));
  std::vector<std::string> utf8_lines = {"ok", "\xFF", "", "終"};
  std::vector<std::string> expected_utf8;
  for (const std::string& line : utf8_lines) expected_utf8.push_back(MailTextToUtf8(line, true));
  bool damaged = false;
  EXPECT_EQ(MailLinesToUtf8(lines, false, &damaged), expected);
  EXPECT_TRUE(damaged);
  damaged = false;
  EXPECT_EQ(MailLinesToUtf8(utf8_lines, true, &damaged), expected_utf8);
  EXPECT_TRUE(damaged);
  std::vector<std::string> clean = {Sjis("きれい"), "", "ascii"};
  damaged = false;
  MailLinesToUtf8(clean, false, &damaged);
  EXPECT_FALSE(damaged);
}

}  // namespace
}  // namespace crvl
