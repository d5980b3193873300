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

// The formatter's INI file in `dir` (with the program beside it) holding
// `file_section` after "[File]", read as the assist reads it.
FormatterExtensions ReadWith(const ScratchDir& dir, const std::string& file_section) {
  WriteBytes(FormatterProgramPath(dir.path()), "");
  WriteBytes(FormatterIniPath(dir.path()), "[File]\r\n" + file_section);
  return ReadFormatterExtensions(dir.path());
}

TEST(NeedsFormattingTest, TheFormattersOwnDecision) {
  ScratchDir dir;
  struct Case {
    std::string file_section;
    std::string path;
    bool needs;
  };
  const std::vector<Case> cases = {
      {"PostFileInExt=.MPP\r\n", "/a/b.MPP", true},
      {"PostFileInExt=.MPP\r\n", "/a/b.mpp", true},
      {"PostFileInExt=.MPP\r\n", "/a/b.Mpp", true},
      {"PostFileInExt=.MPP\r\n", "/a/b.TXT", false},
      {"PostFileInExt=.MPP\r\n", "/a.mpp/b", false},
      {"PostFileInExt=.MPP\r\n", "/a/b.mpp.txt", false},
      {"PostFileInExt=.MPP\r\n", "/a/mpp", false},
      {"PostFileInExt=.MPP\r\n", "/a/b.mppx", false},
      // The formatter tidies a value saved without its dot or in lower case.
      {"PostFileInExt=MPP\r\n", "/a/b.MPP", true},
      {"PostFileInExt=.mail\r\n", "/a/b.mail", true},
      // The whole extension counts, not its first 4 bytes.
      {"PostFileInExt=.DRAFT\r\n", "/a/b.draft", true},
      {"PostFileInExt=.DRAFT\r\n", "/a/b.dra", false},
      // A missing key is the formatter's default.
      {"", "/a/b.mpp", true},
      // The pri input extension is a pri job, never handed over.
      {"PostFileInExt=.MPP\r\n", "/a/b.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_section + c.path);
    EXPECT_EQ(NeedsFormatting(c.path, ReadWith(dir, c.file_section)), c.needs);
  }
  EXPECT_FALSE(NeedsFormatting("/a/b.mpp", FormatterExtensions{}));
  EXPECT_FALSE(NeedsFormatting("/a/b", FormatterExtensions{}));
}

TEST(FormatterFilesOfTest, NamedAsTheFormatterNamesThem) {
  ScratchDir dir;
  struct Case {
    std::string file_section, path, output, error;
  };
  const std::vector<Case> cases = {
      {"", "/a/b.mpp", "/a/b.TXT", "/a/b.ERR"},
      {"", "/日本.語/返信.下書き.mpp", "/日本.語/返信.下書き.TXT", "/日本.語/返信.下書き.ERR"},
      {"", "/見積〜改訂/Café.mpp", "/見積〜改訂/Café.TXT", "/見積〜改訂/Café.ERR"},
      // Output extensions keep their first 4 bytes, as the formatter's do.
      {"PostFileOutExt=.text\r\nErrorFileOutExt=.errors\r\n", "/a/b.mpp", "/a/b.TEX", "/a/b.ERR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_section + c.path);
    const auto files = FormatterFilesOf(c.path, ReadWith(dir, c.file_section));
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(files->output, c.output);
    EXPECT_EQ(files->error, c.error);
  }
  EXPECT_FALSE(FormatterFilesOf("/a/b.txt", ReadWith(dir, "")).has_value());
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

  // Both: the values as the formatter tidies them (an empty one stays
  // empty; the formatter then refuses its settings).
  WriteBytes(FormatterProgramPath(dir.path()), "#!/bin/sh\n");
  ext = ReadFormatterExtensions(dir.path());
  EXPECT_EQ(ext.PostFileInExt, ".MPP");
  EXPECT_EQ(ext.PostFileOutExt, ".OUT2");
  EXPECT_EQ(ext.ErrorFileOutExt, "");
  EXPECT_FALSE(ext.Job.has_value());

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
      // Every name the formatter takes.
      {"Encoding=UTF8\r\n", ".下", true, ".下"},
      {"Encoding=cp932\r\n", Sjis(".下"), false, ".下"},
      // A name it does not know: Shift_JIS drafts, and texts.
      {"Encoding=latin1\r\n", Sjis(".下"), false, ".下"},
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

TEST(ReadFormatterExtensionsTest, MissingKeysAreTheFormattersDefaults) {
  ScratchDir dir;
  const FormatterExtensions ext = ReadWith(dir, "PriFileInExt=.TXT\r\n");
  EXPECT_EQ(ext.PostFileInExt, ".MPP");
  EXPECT_EQ(ext.PostFileOutExt, ".TXT");
  EXPECT_EQ(ext.ErrorFileOutExt, ".ERR");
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
