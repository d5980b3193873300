#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/memory_file_system.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;
using testing::AsOrdinaryUser;
using testing::NamesIn;
using testing::ReadBytes;
using testing::Sjis;
using testing::TempDir;
using testing::WriteBytes;

// Shows CR and LF in failure messages.
std::string Visible(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(ProfileFileReadTest, FindsValuesByTheRulesOfTheFormat) {
  const std::string kTable = Sjis("表");  // trail byte "\"
  const std::string kA = Sjis("ア");      // 83 41: trail byte "A"
  const std::string kDi = Sjis("ヂ");     // 83 61: trail byte "a"
  const std::string kZo = Sjis("ゾ");     // 83 5D: trail byte "]"
  struct Case {
    std::string content;
    std::string section, key;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"[File]\r\nA=1\r\n", "File", "A", "1"},
      {"[File]\r\nA=1 \r\n", "File", "A", "1 "},
      {"[File]\r\nA= 1\t\r\n", "File", "A", " 1\t"},
      {"[File]\r\nA=\"x\"\r\n", "File", "A", "\"x\""},
      {"[File]\r\nA=b=c\r\n", "File", "A", "b=c"},
      {"[File]\r\nA=\r\n", "File", "A", ""},
      {"[File]\r\nA=1\r\n", "File", "B", std::nullopt},
      {"[File]\r\nA=1\r\n", "Other", "A", std::nullopt},
      {"", "File", "A", std::nullopt},
      // Names: ASCII case and surrounding blanks do not matter.
      {"[file]\r\npriFILEinext=x\r\n", "File", "PriFileInExt", "x"},
      {" \t[ File ]  ; note\r\n\t A \t= v\r\n", "File", "A", " v"},
      {"[File]\r\nA=1\r\n", " FILE ", " a ", "1"},
      // The first key of a name wins, and the first section of a name is
      // the only one read.
      {"[S]\r\nA=1\r\nA=2\r\n", "S", "A", "1"},
      {"[S]\r\nA=1\r\n[s]\r\nA=2\r\nB=3\r\n", "S", "A", "1"},
      {"[S]\r\nA=1\r\n[s]\r\nA=2\r\nB=3\r\n", "S", "B", std::nullopt},
      // A key belongs to the section above it only.
      {"[S]\r\n[T]\r\nA=1\r\n", "S", "A", std::nullopt},
      {"A=1\r\n[S]\r\n", "S", "A", std::nullopt},
      // Comments and odd lines are no keys.
      {"[S]\r\n;A=1\r\n  ; A=2\r\nA=3\r\n", "S", "A", "3"},
      {"[S]\r\nA\r\nA=4\r\n", "S", "A", "4"},
      // A header without "]" names what follows the "[".
      {"[S\r\nA=5\r\n", "S", "A", "5"},
      // Line ends: LF, a last line without one, a mixed file.
      {"[S]\nA=1\n", "S", "A", "1"},
      {"[S]\r\nA=1", "S", "A", "1"},
      {"[S]\nB=0\r\nA=1\r\n", "S", "A", "1"},
      // Shift_JIS: trail bytes that look like "\", "A", "a" and "]".
      {"[S]\r\nA=" + kTable + kA + kDi + "\r\n", "S", "A", kTable + kA + kDi},
      {"[S]\r\nA=C:\\" + kTable + "\\\r\n", "S", "A", "C:\\" + kTable + "\\"},
      {"[" + kA + "]\r\nK=1\r\n", kA, "K", "1"},
      {"[" + kA + "]\r\nK=1\r\n", kDi, "K", std::nullopt},
      {"[S]\r\n" + kA + "=1\r\n", "S", kDi, std::nullopt},
      {"[X" + kZo + "Y]\r\nK=2\r\n", "X" + kZo + "Y", "K", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.content) + " [" + c.section + "] " + c.key);
    EXPECT_EQ(ProfileFile::FromBytes(c.content).Read(c.section, c.key), c.expected);
  }
}

TEST(ProfileFileRoundTripTest, KeepsEveryByteOfAFileThatIsNotWritten) {
  const std::vector<std::string> files = {
      "",
      "\r\n",
      "; QUILLOX settings\r\n\r\n[File]\r\nPriFileInExt=.TXT\r\n  odd line\r\n"
      "Unknown = keep me \r\nPriFileInExt=.DUP\r\n[File]\r\nX=1\r\n\r\n[Other]\r\n",
      "before=any section\n[S]\nA=1\n\n;c\n",
      "[S]\r\nA=1",
      "[S]\nA=1\r\nB=2\n",
      "[S]\r\nA=1\r\r\n",
      "[S]\r\nA=" + Sjis("表ソア") + "\r\n; " + Sjis("コメント") + "\r\n",
      std::string("[S]\r\nA=\0x\r\n", 11),
  };
  for (const std::string& content : files) {
    SCOPED_TRACE(Visible(content));
    EXPECT_EQ(ProfileFile::FromBytes(content).ToBytes(), content);
  }
}

TEST(ProfileFileWriteTest, ChangesOnlyWhatIsWritten) {
  struct Case {
    std::string before;
    std::string section, key, value;
    std::string after;
  };
  const std::vector<Case> cases = {
      // A key that exists keeps its spelling and blanks up to the "=".
      {"[S]\r\n  Key = old\r\n", "S", "key", "new", "[S]\r\n  Key =new\r\n"},
      {"[s]\r\nkey=1\r\n", "S", "KEY", "2", "[s]\r\nkey=2\r\n"},
      {"[S]\r\nA=1\r\nA=2\r\n", "S", "A", "3", "[S]\r\nA=3\r\nA=2\r\n"},
      {"[S]\r\nA=1\r\n", "S", "A", "", "[S]\r\nA=\r\n"},
      {"[S]\r\nA=1\r\n", "S", "A", "x ", "[S]\r\nA=x \r\n"},
      // A new key follows the last key line of its section.
      {"[S]\r\nA=1\r\n; note\r\n\r\n[T]\r\nC=3\r\n", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n; note\r\n\r\n[T]\r\nC=3\r\n"},
      {"[S]\r\n; c\r\n[T]\r\n", "S", "B", "2", "[S]\r\nB=2\r\n; c\r\n[T]\r\n"},
      {"[S]\r\n;A=1\r\n", "S", "A", "2", "[S]\r\nA=2\r\n;A=1\r\n"},
      {"[S]\r\nA=1\r\n[s]\r\nB=1\r\n", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n[s]\r\nB=1\r\n"},
      // A new section goes to the end of the file.
      {"[S]\r\nA=1\r\n\r\n", "T", "B", "2", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n"},
      {"", "S", "A", "1", "[S]\r\nA=1\r\n"},
      {"A=0\r\n", "S", "A", "1", "A=0\r\n[S]\r\nA=1\r\n"},
      // A last line without a line end gets one when a line follows it.
      {"[S]\r\nA=1", "S", "B", "2", "[S]\r\nA=1\r\nB=2\r\n"},
      {"[S]\r\nA=1", "S", "A", "2", "[S]\r\nA=2"},
      // ... and a bare CR at its end stays a byte of its value.
      {"[S]\nA=v\r", "T", "B", "1", "[S]\nA=v\r\r\n[T]\nB=1\n"},
      // New lines take the file's line ends.
      {"[S]\nA=1\n", "S", "B", "2", "[S]\nA=1\nB=2\n"},
      {"[S]\nA=1\n", "T", "B", "2", "[S]\nA=1\n[T]\nB=2\n"},
      {"[S]", "S", "A", "1", "[S]\r\nA=1\r\n"},
      // A value never breaks a line.
      {"[S]\r\nA=1\r\n", "S", "A", "x\r\ny", "[S]\r\nA=x\r\n"},
      {"[S]\r\nA=1\r\n", "S", "A", "x\ny", "[S]\r\nA=x\r\n"},
      // Shift_JIS values are written as they are.
      {"[S]\r\nA=1\r\n", "S", "A", Sjis("表ソ") + "\\", "[S]\r\nA=" + Sjis("表ソ") + "\\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.before) + " [" + c.section + "] " + c.key + "=" + c.value);
    ProfileFile profile = ProfileFile::FromBytes(c.before);
    profile.Write(c.section, c.key, c.value);
    EXPECT_EQ(Visible(profile.ToBytes()), Visible(c.after));
  }
}

TEST(ProfileFileWriteTest, WrittenValuesReadBackUnchanged) {
  ProfileFile profile;
  const std::vector<std::string> values = {
      "", " ", "a ", " a", "\"q\"", "=", ";x", "[x]", Sjis("表ヂ") + "a ", "C:\\dir\\"};
  for (size_t i = 0; i < values.size(); ++i) {
    profile.Write("S", "K" + std::to_string(i), values[i]);
  }
  const ProfileFile reread = ProfileFile::FromBytes(profile.ToBytes());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(reread.Read("S", "K" + std::to_string(i)), values[i]);
  }
}

// Every fault of loading and saving, in memory: a failed save leaves the old
// file as it was, a failed load leaves the empty profile.
TEST(ProfileFileFaultTest, FaultsOfTheFileSystemAreReportedAndLoseNothing) {
  const std::string old_content = "[S]\r\nA=1\r\n";
  ProfileFile changed = ProfileFile::FromBytes(old_content);
  changed.Write("S", "A", "2");
  struct Case {
    std::string what;
    std::function<void(testing::MemoryFileSystem::Faults&)> fault;
    int errnum;
  };
  const Case saves[] = {
      {"the new file cannot be created",
       [](auto& f) { f.fail_open.insert("Q.INI"); }, EACCES},
      {"the disk is full", [](auto& f) { f.write_at["Q.INI"] = 3; }, ENOSPC},
      {"the new file fails to close", [](auto& f) { f.fail_close.insert("Q.INI"); }, EIO},
  };
  for (const Case& c : saves) {
    SCOPED_TRACE("save: " + c.what);
    testing::MemoryFileSystem memory;
    memory.Put("Q.INI", old_content);
    c.fault(memory.faults());
    const ProfileStatus status = changed.Save(memory, "Q.INI");
    EXPECT_EQ(status.errnum(), c.errnum) << status.Message();
    EXPECT_NE(status.Message().find("Q.INI"), std::string::npos) << status.Message();
    EXPECT_EQ(memory.Get("Q.INI"), old_content);
    EXPECT_EQ(memory.open_files(), 0);
  }
  const Case loads[] = {
      {"the file cannot be opened", [](auto& f) { f.fail_open.insert("Q.INI"); }, EACCES},
      {"a read fails", [](auto& f) { f.read_at["Q.INI"] = 4; }, EIO},
      {"the file fails to close", [](auto& f) { f.fail_close.insert("Q.INI"); }, EIO},
  };
  for (const Case& c : loads) {
    SCOPED_TRACE("load: " + c.what);
    testing::MemoryFileSystem memory;
    memory.Put("Q.INI", old_content);
    c.fault(memory.faults());
    ProfileFile profile = ProfileFile::FromBytes("[T]\r\nB=1\r\n");
    const ProfileStatus status = profile.Load(memory, "Q.INI");
    EXPECT_EQ(status.errnum(), c.errnum) << status.Message();
    EXPECT_EQ(profile.ToBytes(), "") << "nothing half-read is kept";
    EXPECT_EQ(memory.open_files(), 0);
  }
  // And without a fault, the new content takes the name whole.
  testing::MemoryFileSystem memory;
  memory.Put("Q.INI", old_content);
  ASSERT_TRUE(changed.Save(memory, "Q.INI").ok());
  EXPECT_EQ(memory.Get("Q.INI"), "[S]\r\nA=2\r\n");
  ProfileFile loaded;
  ASSERT_TRUE(loaded.Load(memory, "Q.INI").ok());
  EXPECT_EQ(loaded.Read("S", "A"), "2");
}

class ProfileFileDiskTest : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_.path() / name; }
  TempDir dir_;
};

TEST_F(ProfileFileDiskTest, MissingFileIsAnEmptyProfile) {
  ProfileFile profile = ProfileFile::FromBytes("[S]\r\nA=1\r\n");
  const ProfileStatus status = profile.Load(Path("NONE.INI"));
  EXPECT_TRUE(status.ok()) << status.Message();
  EXPECT_EQ(profile.ToBytes(), "");
}

TEST_F(ProfileFileDiskTest, SaveThenLoadGivesTheSameBytesAndValues) {
  for (const std::string& content :
       {std::string("; c\r\n[S]\r\nA=1 \r\nodd\r\n[T]\r\nB=" + Sjis("表") + "\r\n"),
        std::string("[S]\nA=1 \n"), std::string("[S]\r\nA=1 ")}) {
    SCOPED_TRACE(Visible(content));
    WriteBytes(Path("Q.INI"), content);
    ProfileFile profile;
    ASSERT_TRUE(profile.Load(Path("Q.INI")).ok());
    EXPECT_EQ(profile.Read("S", "A"), "1 ");
    ASSERT_TRUE(profile.Save(Path("COPY.INI")).ok());
    EXPECT_EQ(ReadBytes(Path("COPY.INI")), content);
    ProfileFile again;
    ASSERT_TRUE(again.Load(Path("COPY.INI")).ok());
    EXPECT_EQ(again.Read("S", "A"), "1 ");
    EXPECT_EQ(again.ToBytes(), content);
  }
  EXPECT_EQ(NamesIn(dir_.path()), (std::set<std::string>{"Q.INI", "COPY.INI"}));
}

TEST_F(ProfileFileDiskTest, SaveReplacesTheFileAndKeepsItsPermissions) {
  WriteBytes(Path("Q.INI"), "[S]\r\nA=1\r\n");
  ASSERT_EQ(::chmod(Path("Q.INI").c_str(), 0640), 0);
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(Path("Q.INI")).ok());
  profile.Write("S", "A", "2");
  ASSERT_TRUE(profile.Save(Path("Q.INI")).ok());
  EXPECT_EQ(ReadBytes(Path("Q.INI")), "[S]\r\nA=2\r\n");
  struct stat st;
  ASSERT_EQ(::stat(Path("Q.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(NamesIn(dir_.path()), std::set<std::string>{"Q.INI"});
}

TEST_F(ProfileFileDiskTest, SaveThroughASymbolicLinkReplacesTheFileItNames) {
  fs::create_directory(Path("real"));
  WriteBytes(Path("real/Q.INI"), "[S]\r\nA=1\r\n");
  fs::create_symlink("real/Q.INI", Path("Q.INI"));
  ProfileFile profile;
  ASSERT_TRUE(profile.Load(Path("Q.INI")).ok());
  profile.Write("S", "A", "2");
  ASSERT_TRUE(profile.Save(Path("Q.INI")).ok());
  EXPECT_TRUE(fs::is_symlink(Path("Q.INI")));
  EXPECT_EQ(ReadBytes(Path("real/Q.INI")), "[S]\r\nA=2\r\n");
}

TEST_F(ProfileFileDiskTest, LoadReportsAFileThatCannotBeRead) {
  fs::create_directory(Path("DIR.INI"));
  ProfileFile profile = ProfileFile::FromBytes("[S]\r\nA=1\r\n");
  ProfileStatus status = profile.Load(Path("DIR.INI"));
  EXPECT_EQ(status.errnum(), EISDIR);
  EXPECT_NE(status.Message().find(Path("DIR.INI").string()), std::string::npos) << status.Message();
  EXPECT_NE(status.Message().find(std::strerror(EISDIR)), std::string::npos) << status.Message();
  EXPECT_EQ(profile.Read("S", "A"), std::nullopt);

  WriteBytes(Path("LOCKED.INI"), "[S]\r\nA=1\r\n");
  ASSERT_EQ(::chmod(Path("LOCKED.INI").c_str(), 0), 0);
  AsOrdinaryUser user;
  if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
  status = profile.Load(Path("LOCKED.INI"));
  EXPECT_EQ(status.errnum(), EACCES) << status.Message();
}

TEST_F(ProfileFileDiskTest, FailedSaveLeavesTheOldFileAndNoOtherFile) {
  const std::string old_content = "[S]\r\nA=1\r\n";
  ProfileFile profile = ProfileFile::FromBytes(old_content);
  profile.Write("S", "A", "2");

  // A read-only directory.
  fs::create_directory(Path("ro"));
  WriteBytes(Path("ro/Q.INI"), old_content);
  ASSERT_EQ(::chmod(Path("ro").c_str(), 0555), 0);
  {
    AsOrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
    const ProfileStatus status = profile.Save(Path("ro/Q.INI"));
    EXPECT_EQ(status.errnum(), EACCES) << status.Message();
    EXPECT_NE(status.Message().find(Path("ro").string()), std::string::npos) << status.Message();
  }
  EXPECT_EQ(ReadBytes(Path("ro/Q.INI")), old_content);
  EXPECT_EQ(NamesIn(Path("ro")), std::set<std::string>{"Q.INI"});
}

TEST_F(ProfileFileDiskTest, FailedSaveRemovesItsNewFile) {
  ProfileFile profile = ProfileFile::FromBytes("[S]\r\nA=2\r\n");
  struct Case {
    std::string target;
    int errnum;
  };
  fs::create_directory(Path("DIR.INI"));
  WriteBytes(Path("DIR.INI/inside"), "x");
  for (const Case& c : {Case{"DIR.INI", EISDIR}, Case{"missing/Q.INI", ENOENT}}) {
    SCOPED_TRACE(c.target);
    const ProfileStatus status = profile.Save(Path(c.target));
    EXPECT_EQ(status.errnum(), c.errnum) << status.Message();
    EXPECT_NE(status.Message().find(std::strerror(c.errnum)), std::string::npos)
        << status.Message();
  }
  EXPECT_EQ(NamesIn(dir_.path()), std::set<std::string>{"DIR.INI"});
  EXPECT_EQ(NamesIn(Path("DIR.INI")), std::set<std::string>{"inside"});
}

// A UTF-8 byte order mark opens no line: the first section after it is
// found, and the mark is written back.
TEST(ProfileFileTest, AByteOrderMarkBeforeTheFirstSection) {
  ProfileFile ini = ProfileFile::FromBytes("\xEF\xBB\xBF[Strings]\r\nRefer=\xE2\x96\xB6\r\n");
  EXPECT_TRUE(ini.HasUtf8Mark());
  EXPECT_EQ(ini.Read("Strings", "Refer"), "\xE2\x96\xB6");
  ini.Write("Strings", "Refer", ">");
  EXPECT_EQ(ini.ToBytes(), "\xEF\xBB\xBF[Strings]\r\nRefer=>\r\n");
  // Only at the start of the file, and only the whole mark.
  EXPECT_FALSE(ProfileFile::FromBytes("[Strings]\r\nRefer=>\r\n").HasUtf8Mark());
  const ProfileFile cut = ProfileFile::FromBytes("\xEF\xBB[Strings]\r\nRefer=>\r\n");
  EXPECT_FALSE(cut.HasUtf8Mark());
  EXPECT_EQ(cut.Read("Strings", "Refer"), std::nullopt);
  EXPECT_EQ(cut.ToBytes(), "\xEF\xBB[Strings]\r\nRefer=>\r\n");
}

}  // namespace
}  // namespace quillox

namespace quillox {
namespace {

TEST(ProfileFileFillFromTest, TakesOnlyTheKeysThisProfileLacks) {
  struct Case {
    std::string own, base, expected;
  };
  const std::vector<Case> cases = {
      // A missing key joins its section; a present one keeps its value.
      {"[P]\r\nA=1\r\n", "[P]\r\nA=9\r\nB=2\r\n", "[P]\r\nA=1\r\nB=2\r\n"},
      // An empty value is a value.
      {"[P]\r\nA=\r\n", "[P]\r\nA=9\r\n", "[P]\r\nA=\r\n"},
      // Names match without regard to case and blanks; the own spelling stays.
      {"[p]\nb = 1\n", "[ P ]\r\nB=2\r\nC=3\r\n", "[p]\nb = 1\nC=3\n"},
      // A missing section comes at the end; comments of the base do not.
      {"[P]\r\nA=1\r\n", "; note\r\n[Q]\r\n;x=1\r\nK= v \r\n", "[P]\r\nA=1\r\n[Q]\r\nK= v \r\n"},
      // First match wins in the base too: its repeated section and key count not.
      {"", "[P]\r\nA=1\r\nA=2\r\n[P]\r\nB=3\r\n", "[P]\r\nA=1\r\n"},
      // Lines before any section are no keys.
      {"[P]\r\n", "A=1\r\n[P]\r\nB=2\r\n", "[P]\r\nB=2\r\n"},
      // A Shift_JIS value is taken byte for byte.
      {"", "[S]\r\nR=" + testing::Sjis("表ア") + "\r\n", "[S]\r\nR=" + testing::Sjis("表ア") + "\r\n"},
  };
  for (const Case& c : cases) {
    ProfileFile own = ProfileFile::FromBytes(c.own);
    own.FillFrom(ProfileFile::FromBytes(c.base));
    EXPECT_EQ(Visible(own.ToBytes()), Visible(c.expected)) << "own:\n" << Visible(c.own)
                                                           << "base:\n" << Visible(c.base);
  }
}

// Converting every line: the bytes of each line change, its line end and
// the byte order mark stay; a line the conversion refuses is named and the
// profile stays as it was.
TEST(ProfileFileConvertLinesTest, ConvertsEveryLineOrNone) {
  // Upper-cases a line; refuses one that holds "!".
  const auto upper = [](std::string_view line) -> std::optional<std::string> {
    if (line.find('!') != std::string_view::npos) return std::nullopt;
    std::string out(line);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  };
  ProfileFile ini = ProfileFile::FromBytes("\xEF\xBB\xBF; note\r\n[p]\nk=v\r\n\r\nlast=x");
  EXPECT_EQ(ini.ConvertLines(upper), std::nullopt);
  EXPECT_EQ(Visible(ini.ToBytes()), Visible("\xEF\xBB\xBF; NOTE\r\n[P]\nK=V\r\n\r\nLAST=X"));
  ini.SetUtf8Mark(false);
  EXPECT_EQ(Visible(ini.ToBytes()), Visible("; NOTE\r\n[P]\nK=V\r\n\r\nLAST=X"));

  struct Case {
    std::string file;
    size_t number;
    std::string section, key, text;
  };
  const std::vector<Case> cases = {
      {"[P]\r\nA=1\r\n [ Q ] \r\n B =no!\r\nC=!\r\n", 4, "Q", "B", " B =no!"},
      {"; hi!\r\n[P]\r\nA=!\r\n", 1, "", "", "; hi!"},
      {"[P]\r\n; a comment!\r\n", 2, "", "", "; a comment!"},
      {"[P!]\r\nA=1\r\n", 1, "", "", "[P!]"},
      {"A=!\r\n[P]\r\n", 1, "", "", "A=!"},  // before any section: no key
      {"[P]\r\nodd line!", 2, "", "", "odd line!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Visible(c.file));
    ProfileFile profile = ProfileFile::FromBytes(c.file);
    const auto failed = profile.ConvertLines(upper);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->number, c.number);
    EXPECT_EQ(failed->section, c.section);
    EXPECT_EQ(failed->key, c.key);
    EXPECT_EQ(failed->text, c.text);
    EXPECT_EQ(profile.ToBytes(), c.file);
  }
}

}  // namespace
}  // namespace quillox
