#include "assist/formatter_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assist/test_util.h"

namespace crvl {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::WriteBytes;

using testing::Sjis;

TEST(PathExtensionTest, FromTheLastDotOfTheFileName) {
  struct Case {
    std::string path, extension, replaced;  // replaced: with ".TXT"
  };
  const std::vector<Case> cases = {
      {"/a/b.mpp", ".mpp", "/a/b.TXT"},
      {"/a/b.c.MPP", ".MPP", "/a/b.c.TXT"},
      {"/a.d/b", "", "/a.d/b.TXT"},
      {"/a/b.", ".", "/a/b.TXT"},
      {"/a/.mpp", ".mpp", "/a/.TXT"},
      {"b.mpp", ".mpp", "b.TXT"},
      {"/日本.語/返信.下書き.mpp", ".mpp", "/日本.語/返信.下書き.TXT"},
      {"", "", ".TXT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(ReplaceExtension(c.path, ".TXT"), c.replaced) << c.path;
  }
}

TEST(NeedsFormattingTest, ExtensionsComparedWithAsciiUpperCase) {
  FormatterExtensions ext{".MPP", ".TXT", ".ERR"};
  struct Case {
    std::string path;
    bool needs;
  };
  const std::vector<Case> cases = {
      {"/a/b.MPP", true},  {"/a/b.mpp", true},      {"/a/b.Mpp", true}, {"/a/b.TXT", false},
      {"/a.mpp/b", false}, {"/a/b.mpp.txt", false}, {"/a/mpp", false},  {"/a/b.mppx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NeedsFormatting(c.path, ext), c.needs) << c.path;
  EXPECT_FALSE(NeedsFormatting("/a/b.mpp", FormatterExtensions{}));
  EXPECT_FALSE(NeedsFormatting("/a/b", FormatterExtensions{}));
  // A value saved without its dot never matches an extension.
  EXPECT_FALSE(NeedsFormatting("/a/b.MPP", FormatterExtensions{"MPP", ".TXT", ".ERR"}));
  EXPECT_TRUE(NeedsFormatting("/a/b.mail", FormatterExtensions{".mail", ".txt", ".err"}));
}

TEST(ReadFormatterExtensionsTest, NeedsProgramAndIniFile) {
  ScratchDir dir;
  const std::string ini =
      "[File]\r\nPostFileInExt=.mpp\r\nPostFileOutExt=.OUT2\r\nErrorFileOutExt=\r\n";
  // Neither there.
  FormatterExtensions ext = ReadFormatterExtensions(dir.path());
  EXPECT_EQ(ext.PostFileInExt, "");

  // The INI file alone.
  WriteBytes(FormatterIniPath(dir.path()), ini);
  EXPECT_EQ(ReadFormatterExtensions(dir.path()).PostFileInExt, "");

  // Both: the values exactly as stored.
  WriteBytes(FormatterProgramPath(dir.path()), "#!/bin/sh\n");
  ext = ReadFormatterExtensions(dir.path());
  EXPECT_EQ(ext.PostFileInExt, ".mpp");
  EXPECT_EQ(ext.PostFileOutExt, ".OUT2");
  EXPECT_EQ(ext.ErrorFileOutExt, "");

  // The program alone.
  fs::remove(FormatterIniPath(dir.path()));
  EXPECT_EQ(ReadFormatterExtensions(dir.path()).PostFileOutExt, "");
}

TEST(ReadFormatterExtensionsTest, TheEncodingDecidesHowTheTextsAreRead) {
  ScratchDir dir;
  WriteBytes(FormatterProgramPath(dir.path()), "");
  struct Case {
    std::string encoding_line;
    std::string stored;  // PostFileInExt's bytes
    bool utf8;
    std::string read;
  };
  const Case cases[] = {
      {"", Sjis(".下"), false, ".下"},
      {"Encoding=Shift_JIS\r\n", Sjis(".下"), false, ".下"},
      {"Encoding=utf-8\r\n", ".下", true, ".下"},
      {"Encoding=UTF-8\r\n", ".下", true, ".下"},
      {"Encoding=UTF8\r\n", Sjis(".下"), false, ".下"},  // not a name it knows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding_line);
    WriteBytes(FormatterIniPath(dir.path()),
               "[File]\r\n" + c.encoding_line + "PostFileInExt=" + c.stored + "\r\n");
    const FormatterExtensions ext = ReadFormatterExtensions(dir.path());
    EXPECT_EQ(ext.Utf8, c.utf8);
    EXPECT_EQ(ext.PostFileInExt, c.read);
  }
}

TEST(ReadFormatterExtensionsTest, MissingKeysAreEmpty) {
  ScratchDir dir;
  WriteBytes(FormatterProgramPath(dir.path()), "");
  WriteBytes(FormatterIniPath(dir.path()), "[File]\r\nPriFileInExt=.TXT\r\n");
  const FormatterExtensions ext = ReadFormatterExtensions(dir.path());
  EXPECT_EQ(ext.PostFileInExt, "");
  EXPECT_EQ(ext.PostFileOutExt, "");
  EXPECT_EQ(ext.ErrorFileOutExt, "");
}

}  // namespace
}  // namespace crvl

namespace crvl {
namespace {

// The formatter's INI file where the formatter's own lookup finds it: the
// user's file read over the installed defaults.
TEST(ReadFormatterExtensionsTest, ReadsTheFormattersOwnFileOverItsDefaults) {
  ScratchDir dir;
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(bin);
  WriteBytes(FormatterProgramPath(bin), "#!/bin/sh\n");
  const quillox::SettingsLocation ini{dir.path() / "QUILLOX.INI", dir.path() / "defaults.ini", false};
  // Neither file: nothing read.
  EXPECT_EQ(ReadFormatterExtensions(bin, ini).PostFileInExt, "");
  // The defaults alone.
  WriteBytes(ini.defaults, "[File]\r\nPostFileInExt=.DRF\r\nPostFileOutExt=.OUT\r\n");
  FormatterExtensions ext = ReadFormatterExtensions(bin, ini);
  EXPECT_EQ(ext.PostFileInExt, ".DRF");
  EXPECT_EQ(ext.PostFileOutExt, ".OUT");
  // The user's file over them, its Encoding included.
  WriteBytes(ini.file, "[File]\r\nPostFileOutExt=.TXT\r\nEncoding=utf-8\r\n");
  ext = ReadFormatterExtensions(bin, ini);
  EXPECT_EQ(ext.PostFileInExt, ".DRF");
  EXPECT_EQ(ext.PostFileOutExt, ".TXT");
  EXPECT_TRUE(ext.Utf8);
}

}  // namespace
}  // namespace crvl
