// A save in the other encoding than the settings file's: the whole file
// changes its encoding, or nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "core/quillox_ini.h"
#include "testing/disk_files.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

using testing::ReadBytes;
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;

constexpr TextEncoding kSjis = TextEncoding::kShiftJis;
constexpr TextEncoding kUtf8 = TextEncoding::kUtf8;
constexpr char kMark[] = "\xEF\xBB\xBF";

// The lines a save of the first start's fields adds to a file that has
// only a section File: the extensions join it, the other sections follow
// at the end.
constexpr char kExtensions[] =
    "PriFileInExt=.TXT\r\nPriFileOutExt=.OUT\r\nPostFileInExt=.MPP\r\n"
    "PostFileOutExt=.TXT\r\nErrorFileOutExt=.ERR\r\n";
constexpr char kOtherSections[] =
    "[Position]\r\nReturn1=71\r\nReturnRimA=-71\r\nReturnRimM=-71\r\n"
    "[Count]\r\nTabExpandSpace=4\r\nIndentSpace=4\r\n"
    "[Strings]\r\nRefer=>\r\nLineHeaderBoundary=\r\nLineFooterBoundary=\r\n"
    "[Other]\r\nEndToExit=0\r\nRunXpos=0\r\nRunYpos=0\r\n";

MainFormFields FirstStartFields(TextEncoding encoding) {
  MainFormFields fields = ReadQuilloxIni(ProfileFile()).fields;
  fields.Encoding = encoding;
  return fields;
}

// The file on disk saved with `fields`, then read back as the programs
// read it.
FormatterSettings SaveAndReread(const std::string& file, const MainFormFields& fields,
                                std::string* saved) {
  TempDir dir;
  SettingsLocation location = ExplicitSettings(dir.path() / "QUILLOX.INI");
  WriteBytes(location.file, file);
  ProfileFile ini;
  EXPECT_TRUE(LoadQuilloxIni(location, &ini).ok());
  EXPECT_EQ(WriteQuilloxIni(ini, fields, std::nullopt), std::nullopt);
  EXPECT_TRUE(SaveSettings(location, ini).ok());
  *saved = ReadBytes(location.file);
  ProfileFile reread;
  EXPECT_TRUE(LoadQuilloxIni(location, &reread).ok());
  return ReadQuilloxIni(reread);
}

TEST(IniEncodingChangeTest, ASaveInTheOtherEncodingConvertsEveryLineTheFileKeeps) {
  struct Case {
    const char* what;
    std::string file;
    TextEncoding to;
    std::string saved;
    std::string open_dir;  // CurrentOpenDir as read back
  };
  const std::string kept =
      "; 設定のメモ\r\n[File]\r\nCurrentOpenDir=/home/u/文書\r\nwavefile=音.wav\r\n";
  const std::vector<Case> cases = {
      {"Shift_JIS without a key, to UTF-8: comments, names and a key of "
       "another program's (with its own line ends) too",
       Sjis(kept + "[Mine]\nNote=メモ\n"), kUtf8,
       kept + kExtensions + "Encoding=UTF-8\r\n[Mine]\nNote=メモ\n" + kOtherSections,
       "/home/u/文書"},
      {"UTF-8 by its key and mark, to Shift_JIS: the mark goes",
       kMark + std::string("; メモ\r\n[File]\r\nEncoding=UTF-8\r\nCurrentOpenDir=/文書\r\n"), kSjis,
       Sjis("; メモ\r\n[File]\r\nEncoding=Shift_JIS\r\nCurrentOpenDir=/文書\r\n") + kExtensions +
           kOtherSections,
       Sjis("/文書")},
      {"UTF-8 by its mark alone, to Shift_JIS: no mark, so Shift_JIS without a key",
       kMark + std::string("[File]\r\nCurrentOpenDir=/文書\r\n"), kSjis,
       Sjis("[File]\r\nCurrentOpenDir=/文書\r\n") + kExtensions + kOtherSections, Sjis("/文書")},
      {"UTF-8 by its mark, staying UTF-8: the mark stays",
       kMark + std::string("[File]\r\nCurrentOpenDir=/文書\r\n"), kUtf8,
       kMark + std::string("[File]\r\nCurrentOpenDir=/文書\r\n") + kExtensions +
           "Encoding=UTF-8\r\n" + kOtherSections,
       "/文書"},
      {"A value the save replaces need not have a form in the new encoding",
       "[File]\r\nEncoding=utf8\r\nCurrentOpenDir=.\r\n[Strings]\r\nRefer=▶\r\n", kSjis,
       std::string("[File]\r\nEncoding=Shift_JIS\r\nCurrentOpenDir=.\r\n") + kExtensions +
           "[Strings]\r\nRefer=>\r\nLineHeaderBoundary=\r\nLineFooterBoundary=\r\n"
           "[Position]\r\nReturn1=71\r\nReturnRimA=-71\r\nReturnRimM=-71\r\n"
           "[Count]\r\nTabExpandSpace=4\r\nIndentSpace=4\r\n"
           "[Other]\r\nEndToExit=0\r\nRunXpos=0\r\nRunYpos=0\r\n",
       "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string saved;
    const FormatterSettings reread = SaveAndReread(c.file, FirstStartFields(c.to), &saved);
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(reread.TextsEncoding, c.to);
    EXPECT_EQ(reread.fields.Encoding, c.to);
    EXPECT_EQ(reread.CurrentOpenDir, c.open_dir);
  }
}

TEST(IniEncodingChangeTest, ALineWithoutAFormInTheNewEncodingRefusesTheSave) {
  struct Case {
    std::string file;
    TextEncoding to;
    size_t number;
    std::string section, key;
  };
  const std::vector<Case> cases = {
      {"[File]\r\nEncoding=UTF-8\r\nCurrentOpenDir=/home/u/Café\r\n", kSjis, 3, "File",
       "CurrentOpenDir"},
      {"; Café のメモ\r\n[File]\r\nEncoding=UTF-8\r\n", kSjis, 1, "", ""},
      {"[File]\r\nEncoding=UTF-8\r\n[Mine]\r\nNote=〜é\r\n", kSjis, 4, "Mine", "Note"},
      {std::string(kMark) + "[File]\r\nwavefile=🔔.wav\r\n", kSjis, 2, "File", "wavefile"},
      // Bytes that are no Shift_JIS text cannot become UTF-8.
      {"[File]\r\nwavefile=\x80.wav\r\n", kUtf8, 2, "File", "wavefile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ProfileFile ini = ProfileFile::FromBytes(c.file);
    const auto failed = WriteQuilloxIni(ini, FirstStartFields(c.to), std::nullopt);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->number, c.number);
    EXPECT_EQ(failed->section, c.section);
    EXPECT_EQ(failed->key, c.key);
    EXPECT_EQ(ini.ToBytes(), c.file);  // nothing written
  }
}

// The user's file over the installed defaults, in two encodings.
class DefaultsInTheOtherEncodingTest : public ::testing::Test {
 protected:
  DefaultsInTheOtherEncodingTest() {
    location_.file = dir_.path() / "user" / "QUILLOX.INI";
    location_.defaults = dir_.path() / "QUILLOX.INI";
  }
  ProfileFile Load() {
    ProfileFile ini;
    EXPECT_TRUE(LoadQuilloxIni(location_, &ini).ok());
    return ini;
  }

  TempDir dir_;
  SettingsLocation location_;
};

// Before the first save the user's settings are the defaults, comments and
// all: a first save in the other encoding writes all of them in it.
TEST_F(DefaultsInTheOtherEncodingTest, TheFirstSaveWritesTheDefaultsInTheChosenEncoding) {
  const std::string defaults =
      "; 既定の設定\r\n[File]\r\nCurrentOpenDir=/srv/文書\r\n[Strings]\r\nRefer=＞\r\n";
  WriteBytes(location_.defaults, Sjis(defaults));
  ProfileFile ini = Load();
  MainFormFields fields = ReadQuilloxIni(ini).fields;
  ASSERT_EQ(ConvertFieldTexts(fields, kSjis, kUtf8), std::nullopt);
  fields.Encoding = kUtf8;
  ASSERT_EQ(WriteQuilloxIni(ini, fields, std::nullopt), std::nullopt);
  ASSERT_TRUE(SaveSettings(location_, ini).ok());

  const std::string saved = ReadBytes(location_.file);
  EXPECT_TRUE(IsValidUtf8(saved));
  EXPECT_EQ(saved.substr(0, saved.find("[Strings]")),
            "; 既定の設定\r\n[File]\r\nCurrentOpenDir=/srv/文書\r\n" + std::string(kExtensions) +
                "Encoding=UTF-8\r\n");
  const FormatterSettings reread = ReadQuilloxIni(Load());
  EXPECT_EQ(reread.TextsEncoding, kUtf8);
  EXPECT_EQ(reread.CurrentOpenDir, "/srv/文書");
  EXPECT_EQ(reread.fields.Erefs, "＞");
}

// A key the user's file lacks comes from the defaults in the user's file's
// encoding, the keys the window does not show too; one that has no form
// there is not taken, and so never saved in the wrong encoding.
TEST_F(DefaultsInTheOtherEncodingTest, EveryKeyFilledFromTheDefaultsIsInTheUsersEncoding) {
  std::filesystem::create_directories(location_.file.parent_path());
  WriteBytes(location_.file, "[File]\r\nEncoding=UTF-8\r\n");
  WriteBytes(location_.defaults, Sjis("[File]\r\nwavefile=鐘.wav\r\n[Mine]\r\nNote=メモ\r\n"));
  ProfileFile ini = Load();
  EXPECT_EQ(ini.Read("Mine", "Note"), "メモ");
  EXPECT_EQ(ReadQuilloxIni(ini).wavefile, "鐘.wav");
  ASSERT_EQ(WriteQuilloxIni(ini, FirstStartFields(kUtf8), std::nullopt), std::nullopt);
  ASSERT_TRUE(SaveSettings(location_, ini).ok());
  EXPECT_TRUE(IsValidUtf8(ReadBytes(location_.file)));
  EXPECT_EQ(ReadQuilloxIni(Load()).wavefile, "鐘.wav");

  WriteBytes(location_.file, "[Position]\r\nReturn1=60\r\n");
  WriteBytes(location_.defaults,
             std::string(kMark) + "[Strings]\r\nRefer=▶\r\nLineHeaderBoundary=、。\r\n");
  const FormatterSettings read = ReadQuilloxIni(Load());
  EXPECT_EQ(read.fields.Erefs, ">");  // the built-in default
  EXPECT_EQ(read.fields.Ers, Sjis("、。"));
}

}  // namespace
}  // namespace quillox
