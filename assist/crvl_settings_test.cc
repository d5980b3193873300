/*
 * Checks how crvl's settings travel between INI bytes and structs. The reading tests parse
 * in-memory text to show which defaults replace missing or unusable values. The writing tests
 * compare the resulting bytes exactly, then pass them back through the reader. Strings are
 * compared as stored bytes, so a Shift_JIS name must come through both ways unconverted.
 */
#include "assist/crvl_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/test_util.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using quillox::ProfileFile;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::Sjis;

// The whole text must be one decimal number apart from surrounding blanks, so "12abc" and "1 2"
// give nullopt rather than 12 or 1. Both ends of the int32_t range parse, and 2147483648, one past
// the top, is refused instead of wrapping.
TEST(ParseIniIntegerTest, DecimalWithSignAndBlanks) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  };
  const std::vector<Case> cases = {
      {"65", 65},
      {"-3", -3},
      {"+7", 7},
      {" 12\t", 12},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << c.text;
}

TEST(ReadCrvlSettingsTest, DefaultsForMissingAndBadValues) {
  // An empty or non-numeric value falls back just as an absent key does: "Width=" gives 530, like
  // the missing Height gives 240, and "HandlePos=x" gives 65.
  const CrvlSettings s = ReadCrvlSettings(ProfileFile::FromBytes(
      "[Position]\r\nTop=abc\r\nWidth=\r\n[Setting]\r\nHandlePos=x\r\nUseHandle=\r\n"));
  EXPECT_EQ(s.Position.Top, 0);
  EXPECT_EQ(s.Position.Left, 0);
  EXPECT_EQ(s.Position.Width, 530);
  EXPECT_EQ(s.Position.Height, 240);
  EXPECT_FALSE(s.Reading.UseHandle);
  EXPECT_EQ(s.Reading.HandleName, "");
  EXPECT_EQ(s.Reading.HandlePos, 65);
  EXPECT_FALSE(s.Reading.FixAdress);
  EXPECT_EQ(s.Reading.AdressLine, 1);
  EXPECT_EQ(s.StyleSheet, "");
  EXPECT_EQ(s.Browser, "");
}

TEST(ReadCrvlSettingsTest, ValuesAsStored) {
  const std::string handle = Sjis("ひろ");
  // Section and key names match whatever their case, and a flag is true for nonzero numbers, here
  // -1 and 2, not just for 1.
  const CrvlSettings s = ReadCrvlSettings(ProfileFile::FromBytes(
      "[position]\r\ntop=10\r\nLEFT=-20\r\nWidth=600\r\nHeight=300\r\n"
      "[Setting]\r\nUseHandle=-1\r\nHandleName=" +
      handle +
      "\r\nHandlePos=120\r\nFixAdress=2\r\nAdressLine=5\r\n"
      "StyleSheet=file:///home/u/mail.css\r\nBrowser=firefox --new-window\r\n"));
  EXPECT_EQ(s.Position.Top, 10);
  EXPECT_EQ(s.Position.Left, -20);
  EXPECT_EQ(s.Position.Width, 600);
  EXPECT_EQ(s.Position.Height, 300);
  EXPECT_TRUE(s.Reading.UseHandle);
  EXPECT_EQ(s.Reading.HandleName, handle);
  EXPECT_EQ(s.Reading.HandlePos, 120);  // no bound here
  EXPECT_TRUE(s.Reading.FixAdress);
  EXPECT_EQ(s.Reading.AdressLine, 5);  // bounded by the main window
  EXPECT_EQ(s.StyleSheet, "file:///home/u/mail.css");
  EXPECT_EQ(s.Browser, "firefox --new-window");
}

TEST(WriteSettingSectionTest, RoundTripThroughAFileKeepsEverythingElse) {
  ScratchDir dir;
  const fs::path path = dir.path() / "CRVL.INI";
  testing::WriteBytes(path,
                      "; mine\r\n[Setting]\r\nStyleSheet=s.css\r\nBrowser=b\r\nHandlePos=70\r\n"
                      "[Position]\r\nTop=5\r\n");
  ProfileFile ini;
  ASSERT_TRUE(ini.Load(path).ok());
  ReadingOptions reading;
  reading.UseHandle = true;
  // The '=' inside the name shows that only the first one on a line separates key from value.
  reading.HandleName = Sjis("名前=ねこ");
  reading.HandlePos = -3;
  reading.FixAdress = true;
  reading.AdressLine = 2;
  WriteSettingSection(ini, reading);
  ASSERT_TRUE(ini.Save(path).ok());

  // HandlePos is replaced where it stood, while keys the section lacked are appended at its end,
  // ahead of [Position]. The comment line, StyleSheet and Browser stay untouched.
  EXPECT_EQ(ReadBytes(path),
            "; mine\r\n[Setting]\r\nStyleSheet=s.css\r\nBrowser=b\r\nHandlePos=-3\r\n"
            "UseHandle=1\r\nHandleName=" +
                Sjis("名前=ねこ") +
                "\r\nFixAdress=1\r\nAdressLine=2\r\n"
                "[Position]\r\nTop=5\r\n");
  // A second object makes the values come from the saved file, not from what `ini` still holds.
  ProfileFile again;
  ASSERT_TRUE(again.Load(path).ok());
  const CrvlSettings s = ReadCrvlSettings(again);
  EXPECT_TRUE(s.Reading.UseHandle);
  EXPECT_EQ(s.Reading.HandleName, reading.HandleName);
  EXPECT_EQ(s.Reading.HandlePos, -3);
  EXPECT_TRUE(s.Reading.FixAdress);
  EXPECT_EQ(s.Reading.AdressLine, 2);
  EXPECT_EQ(s.StyleSheet, "s.css");
  EXPECT_EQ(s.Position.Top, 5);
}

TEST(WriteSettingSectionTest, NewFileInTheWrittenOrder) {
  ProfileFile ini;
  WriteSettingSection(ini, ReadingOptions{});
  EXPECT_EQ(ini.ToBytes(),
            "[Setting]\r\nUseHandle=0\r\nHandleName=\r\nHandlePos=65\r\nFixAdress=0\r\n"
            "AdressLine=1\r\n");
  // Four different numbers, so that two swapped fields would show.
  WindowPosition position{1, 2, 3, 4};
  WritePositionSection(ini, position);
  const CrvlSettings s = ReadCrvlSettings(ini);
  EXPECT_EQ(s.Position.Top, 1);
  EXPECT_EQ(s.Position.Left, 2);
  EXPECT_EQ(s.Position.Width, 3);
  EXPECT_EQ(s.Position.Height, 4);
}

}  // namespace
}  // namespace crvl
