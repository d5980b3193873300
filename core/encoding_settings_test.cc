// The encoding keys of QUILLOX.INI and the checks for a file or draft in
// the other encoding.
#include <gtest/gtest.h>

#include "core/encoding_check.h"
#include "core/quillox_ini.h"
#include "core/validation.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::Sjis;

// The last two cases hold values the reader does not accept: EUC-JP falls back to Shift_JIS, and
// of the widths only 2 is kept, so both 3 and x, which is no number, become 1.
TEST(EncodingSettingsTest, EncodingAndAmbiguousWidthAreReadWithoutRegardToCase) {
  struct Case {
    const char* file;
    TextEncoding encoding;
    int32_t ambiguous;
  };
  const Case cases[] = {
      {"", TextEncoding::kShiftJis, 1},
      {"[File]\r\nEncoding=UTF-8\r\n", TextEncoding::kUtf8, 1},
      {"[file]\r\nencoding= utf-8 \r\nAmbiguousWidth=2\r\n", TextEncoding::kUtf8, 2},
      {"[File]\r\nEncoding=Shift_JIS\r\nAmbiguousWidth=3\r\n", TextEncoding::kShiftJis, 1},
      {"[File]\r\nEncoding=EUC-JP\r\nAmbiguousWidth=x\r\n", TextEncoding::kShiftJis, 1},
  };
  for (const Case& c : cases) {
    const FormatterSettings s = ReadQuilloxIni(ProfileFile::FromBytes(c.file));
    EXPECT_EQ(s.fields.Encoding, c.encoding) << c.file;
    EXPECT_EQ(s.fields.AmbiguousWidth, c.ambiguous) << c.file;
    // Validation may rewrite the fields it is given, so it works on a copy and `s` keeps what was
    // read.
    MainFormFields fields = s.fields;
    const SettingsCheck check = ValidateSettings(fields, false);
    ASSERT_TRUE(check.job.has_value());
    EXPECT_EQ(check.job->encoding, c.encoding);
    EXPECT_EQ(check.job->AmbiguousWidth, c.ambiguous);
  }
}

// The key counts only in the section File, so LF under [Other] leaves CRLF, and an unknown name
// such as unix does the same.
TEST(EncodingSettingsTest, LineEndIsReadWithoutRegardToCaseAndNeverWritten) {
  struct Case {
    const char* file;
    LineEnds line_end;
  };
  const Case cases[] = {
      {"", LineEnds::kCrLf},
      {"[File]\r\nLineEnd=LF\r\n", LineEnds::kLf},
      {"[file]\r\nlineend= input \r\n", LineEnds::kInput},
      {"[File]\r\nLineEnd=crlf\r\n", LineEnds::kCrLf},
      {"[File]\r\nLineEnd=unix\r\n", LineEnds::kCrLf},
      {"[Other]\r\nLineEnd=LF\r\n", LineEnds::kCrLf},
  };
  for (const Case& c : cases) {
    ProfileFile ini = ProfileFile::FromBytes(c.file);
    const FormatterSettings s = ReadQuilloxIni(ini);
    EXPECT_EQ(s.fields.LineEnd, c.line_end) << c.file;
    MainFormFields fields = s.fields;
    const SettingsCheck check = ValidateSettings(fields, false);
    ASSERT_TRUE(check.job.has_value());
    EXPECT_EQ(check.job->LineEnd, c.line_end) << c.file;
    // The window has no control for it: a save keeps the line as it was.
    const auto before = ini.Read("File", "LineEnd");
    WriteQuilloxIni(ini, fields, std::nullopt);
    EXPECT_EQ(ini.Read("File", "LineEnd"), before) << c.file;
  }
  EXPECT_EQ(SectionOfKey("lineend"), "File");
}

// The three saves build on one another in the same `ini`, so their order matters: the key is
// absent, then added by the UTF-8 save, then overwritten because it is there.
TEST(EncodingSettingsTest, SavingWritesTheEncodingOnlyWhenItIsUtf8OrAlreadyThere) {
  ProfileFile ini;
  MainFormFields fields = ReadQuilloxIni(ini).fields;
  WriteQuilloxIni(ini, fields, std::nullopt);
  EXPECT_FALSE(ini.Read("File", "Encoding").has_value());
  fields.Encoding = TextEncoding::kUtf8;
  WriteQuilloxIni(ini, fields, std::nullopt);
  EXPECT_EQ(ini.Read("File", "Encoding"), "UTF-8");
  EXPECT_EQ(ReadQuilloxIni(ini).fields.Encoding, TextEncoding::kUtf8);
  // The file now names UTF-8, so this save also converts the lines it keeps before the key is
  // rewritten.
  fields.Encoding = TextEncoding::kShiftJis;
  WriteQuilloxIni(ini, fields, std::nullopt);
  EXPECT_EQ(ini.Read("File", "Encoding"), "Shift_JIS");
}

TEST(EncodingSettingsTest, DraftsThatLookLikeUtf8) {
  EXPECT_TRUE(DraftLooksLikeUtf8("これは下書き\r\n"));
  EXPECT_FALSE(DraftLooksLikeUtf8(Sjis("これは下書き\r\n")));
  EXPECT_FALSE(DraftLooksLikeUtf8("plain ASCII\r\n"));
  EXPECT_FALSE(DraftLooksLikeUtf8("caf\xC3\xA9 na\xC3\xAFve\r\n"));  // two are not several
  EXPECT_FALSE(DraftLooksLikeUtf8("これは\xFF下書き"));              // not valid UTF-8
  // Only the first 64 KB count, and a character cut at their end does not.
  std::string big(kEncodingSniffBytes - 4, 'a');
  // The a's and あ fill 65532 + 3 = 65535 bytes, so the limit falls after the first byte of the
  // next character. One whole multi-byte character is left, too few, and いう lies beyond the limit.
  big += "あ\xE3\x81";
  EXPECT_FALSE(DraftLooksLikeUtf8(big + "いう"));
  // Three characters of 3 bytes end exactly at the 64 KB limit, so \xFF is the first byte past it.
  big = std::string(kEncodingSniffBytes - 9, 'a') + "あいう";
  EXPECT_TRUE(DraftLooksLikeUtf8(big + "\xFF"));  // the bad byte lies beyond them
  EXPECT_TRUE(DraftLooksLikeUtf8("あいう\xE3\x81"));
}

TEST(EncodingSettingsTest, IniFilesThatLookLikeUtf8) {
  MainFormFields fields;
  EXPECT_FALSE(IniLooksLikeUtf8("[File]", fields));
  EXPECT_TRUE(IniLooksLikeUtf8("\xEF\xBB\xBF[File]", fields));
  fields.Ers = Sjis("、。」");
  fields.Ere = Sjis("「");
  fields.Erefs = Sjis("＞");
  EXPECT_FALSE(IniLooksLikeUtf8("[File]", fields));
  // A single multi-byte character in one list is enough here, unlike the three a draft needs.
  fields.Ere = "「";
  EXPECT_TRUE(IniLooksLikeUtf8("[File]", fields));
  // With Ere back to plain ASCII and Ers still Shift_JIS, only the reference string can give the
  // answer.
  fields.Ere = ">";
  fields.Erefs = "＞";
  EXPECT_TRUE(IniLooksLikeUtf8("[File]", fields));
}

}  // namespace
}  // namespace quillox
