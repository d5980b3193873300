/*
 * Builds small prefix trees and homes in a temporary directory and checks which settings and data
 * files the lookup picks there. The settings tests pass an explicit UserEnvironment to
 * LocateSettings, so the HOME of the test process has no influence, then load, change and save a
 * ProfileFile and compare values or bytes on disk. Tests that depend on a read-only program
 * directory prepare the tree and its modes first and switch to an ordinary user afterwards.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/disk_files.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;
using testing::AsOrdinaryUser;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A prefix tree as an install leaves it: PREFIX/bin/quillox (a stand-in
// file), PREFIX/share/quillox/ with the defaults, and a home directory.
struct FakeInstall {
  // Members are initialised in the order of declaration and each path is built from an earlier
  // one, so `tmp` must stay first and `bin` before `exe`.
  TempDir tmp;
  fs::path prefix = tmp.path() / "usr";
  fs::path bin = prefix / "bin";
  fs::path share = prefix / "share" / "quillox";
  fs::path exe = bin / "quillox";

  FakeInstall() {
    fs::create_directories(bin);
    fs::create_directories(share);
    WriteBytes(exe, "#!/bin/sh\n");
    ::chmod(tmp.path().c_str(), 0777);  // homes made below by the ordinary user
  }
  // Leaves XDG_CONFIG_HOME unset, so the settings land below HOME/.config. The mode is set
  // explicitly because the umask may narrow what create_directories makes, and the ordinary user
  // must be able to create .config here.
  UserEnvironment Home(const std::string& user) const {
    const fs::path home = tmp.path() / "home" / user;
    fs::create_directories(home);
    ::chmod(home.c_str(), 0777);
    return {std::nullopt, home.string()};
  }
};

TEST(AppPathsTest, IniNameIsTheExecutablesNameUpperCased) {
  EXPECT_EQ(IniNameOf("/opt/q/bin/quillox"), "QUILLOX.INI");
  EXPECT_EQ(IniNameOf("/opt/q/bin/crvl"), "CRVL.INI");
  // Only the file name counts and only a to z change: the directory's characters and the hyphen
  // stay as they are.
  EXPECT_EQ(IniNameOf("/opt/文档/bin/quillox-cli"), "QUILLOX-CLI.INI");
  // The stem drops the extension, so .EXE is replaced by .INI rather than kept in front of it.
  EXPECT_EQ(IniNameOf("C:/q/QUILLOX.EXE"), "QUILLOX.INI");
}

TEST(AppPathsTest, DataFilesLieBesideTheProgramOrUnderItsPrefix) {
  {
    // No data directory: a build tree, whose files lie beside the program.
    TempDir tmp;
    // Neither the program nor the page is created: the lookup uses only the program's parent path,
    // and falls back to it because ../share/quillox is no directory.
    fs::create_directories(tmp.path() / "bin");
    EXPECT_EQ(DataFilePath(tmp.path() / "bin" / "crvl", "crvl.html"),
              tmp.path() / "bin" / "crvl.html");
  }
  FakeInstall install;
  EXPECT_EQ(InstalledDataDir(install.exe), install.share);
  // This path is worked out from the text alone and need not exist: /opt/q/bin/../share/quillox is
  // normalised to /opt/q/share/quillox.
  EXPECT_EQ(InstalledDataDir("/opt/q/bin/crvl"), fs::path("/opt/q/share/quillox"));

  // Installed: only under share/.
  WriteBytes(install.share / "quillox.html", "installed");
  EXPECT_EQ(DataFilePath(install.exe, "quillox.html"), install.share / "quillox.html");
  // Missing everywhere: where it would be installed, for the message.
  EXPECT_EQ(DataFilePath(install.exe, "crvl.html"), install.share / "crvl.html");
  // The build tree: the file beside the program wins.
  WriteBytes(install.bin / "quillox.html", "build tree");
  EXPECT_EQ(DataFilePath(install.exe, "quillox.html"), install.bin / "quillox.html");
  // A directory of that name beside the program is no data file.
  fs::create_directory(install.bin / "crvl.html");
  EXPECT_EQ(DataFilePath(install.exe, "crvl.html"), install.share / "crvl.html");
}

// The program's directory holds no INI file here, so the portable case cannot apply and the
// environment alone decides. Neither the home nor the XDG directories are created, since locating
// the file does not require them.
TEST(AppPathsTest, UserFileFollowsXdgConfigHome) {
  FakeInstall install;
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;  // below the temporary directory
  };
  const std::string t = install.tmp.path().string();
  const std::vector<Case> cases = {
      {std::nullopt, "/home/.config/quillox/QUILLOX.INI"},
      {"", "/home/.config/quillox/QUILLOX.INI"},
      {"relative/config", "/home/.config/quillox/QUILLOX.INI"},  // not absolute: ignored
      {t + "/xdg", "/xdg/quillox/QUILLOX.INI"},
      {t + "/設定 〜 Café", "/設定 〜 Café/quillox/QUILLOX.INI"},
  };
  for (const Case& c : cases) {
    const SettingsLocation location =
        LocateSettings(install.exe, "QUILLOX.INI", {c.xdg, t + "/home"});
    // `expected` begins with a slash and is joined as a string; the path operator / would throw
    // away `t` before an absolute right-hand side.
    EXPECT_EQ(location.file, fs::path(t + c.expected)) << c.xdg.value_or("(unset)");
    EXPECT_FALSE(location.portable);
  }
}

TEST(AppPathsTest, WithoutAHomeOnlyTheDefaultsAreReadAndASaveFails) {
  FakeInstall install;
  WriteBytes(install.share / "QUILLOX.INI", "[Position]\r\nReturn1=71\r\n");
  // A relative home counts as no home at all, so both values must give an empty `file`.
  for (const std::optional<std::string>& home :
       {std::optional<std::string>(), std::optional<std::string>("rel")}) {
    const SettingsLocation location =
        LocateSettings(install.exe, "QUILLOX.INI", {std::nullopt, home});
    EXPECT_TRUE(location.file.empty()) << location.file;
    ProfileFile ini;
    ASSERT_TRUE(LoadSettings(location, &ini).ok());
    // With no file of the user's to load, LoadSettings hands over the defaults whole.
    EXPECT_EQ(ini.Read("Position", "Return1"), "71");
    EXPECT_FALSE(SaveSettings(location, ini).ok());
  }
  // A missing home joined with .config would give this path, relative to the current directory.
  EXPECT_FALSE(fs::exists(".config"));
}

// The portable case returns before the installed defaults are looked at. So `defaults` stays empty
// although share/ has an INI file too, and Describe() gives the single path.
TEST(AppPathsTest, WritableDirectoryWithItsIniIsPortable) {
  FakeInstall install;
  WriteBytes(install.bin / "QUILLOX.INI", "[Position]\r\nReturn1=40\r\n");
  WriteBytes(install.share / "QUILLOX.INI", "[Position]\r\nReturn1=71\r\n");
  const SettingsLocation location = LocateSettings(install.exe, "QUILLOX.INI", install.Home("u"));
  EXPECT_TRUE(location.portable);
  EXPECT_EQ(location.file, install.bin / "QUILLOX.INI");
  EXPECT_TRUE(location.defaults.empty());
  EXPECT_EQ(location.Describe(), (install.bin / "QUILLOX.INI").string());
}

// A writable directory is not enough for the portable case: the INI file must already be there, or
// the first save would go into bin/.
TEST(AppPathsTest, WritableDirectoryWithoutItsIniUsesTheUsersFile) {
  FakeInstall install;
  WriteBytes(install.share / "QUILLOX.INI", "[Position]\r\nReturn1=71\r\n");
  const UserEnvironment env = install.Home("u");
  const SettingsLocation location = LocateSettings(install.exe, "QUILLOX.INI", env);
  EXPECT_FALSE(location.portable);
  EXPECT_EQ(location.file, fs::path(*env.home) / ".config/quillox/QUILLOX.INI");
  EXPECT_EQ(location.defaults, install.share / "QUILLOX.INI");
  EXPECT_NE(location.Describe().find((install.share / "QUILLOX.INI").string()), std::string::npos);
}

TEST(AppPathsTest, ReadOnlyProgramDirectoryIsNeverWrittenAndItsIniBecomesTheDefaults) {
  FakeInstall install;
  WriteBytes(install.bin / "CRVL.INI", "[Setting]\r\nHandleName=beside\r\n");
  const UserEnvironment env = install.Home("u");
  ::chmod(install.bin.c_str(), 0555);
  // The switch comes after the chmod and the creation of the home. It is needed because root
  // passes the write check whatever the mode bits say, which would make this program portable.
  AsOrdinaryUser user;
  ASSERT_TRUE(user.ok());
  // No defaults under share/: the read-only file beside the program is.
  SettingsLocation location = LocateSettings(install.exe, "CRVL.INI", env);
  EXPECT_FALSE(location.portable);
  EXPECT_EQ(location.file, fs::path(*env.home) / ".config/quillox/CRVL.INI");
  EXPECT_EQ(location.defaults, install.bin / "CRVL.INI");

  ProfileFile ini;
  ASSERT_TRUE(LoadSettings(location, &ini).ok());
  EXPECT_EQ(ini.Read("Setting", "HandleName"), "beside");
  ini.Write("Setting", "HandleName", "mine");
  const ProfileStatus saved = SaveSettings(location, ini);
  ASSERT_TRUE(saved.ok()) << saved.Message();
  // The save must leave the file beside the program untouched, byte for byte, and put the changed
  // copy into the user's directory.
  EXPECT_EQ(ReadBytes(install.bin / "CRVL.INI"), "[Setting]\r\nHandleName=beside\r\n");
  EXPECT_EQ(ReadBytes(location.file), "[Setting]\r\nHandleName=mine\r\n");
}

TEST(AppPathsTest, FirstSaveCreatesThePrivateDirectoryAndKeepsTheDefaultsText) {
  FakeInstall install;
  const std::string defaults =
      "; starting settings\r\n[Position]\r\nReturn1=71\r\nReturnRimA=5\r\n";
  WriteBytes(install.share / "QUILLOX.INI", defaults);
  // SaveSettings has to make deep, config and quillox one by one. The absolute XDG path is enough
  // by itself, so the home can be left out.
  const fs::path xdg = install.tmp.path() / "deep" / "config";  // missing, parents too
  const SettingsLocation location =
      LocateSettings(install.exe, "QUILLOX.INI", {xdg.string(), std::nullopt});

  ProfileFile ini;
  ASSERT_TRUE(LoadSettings(location, &ini).ok());
  EXPECT_EQ(ini.ToBytes(), defaults);  // before any save: the defaults as they stand
  ini.Write("Position", "Return1", "60");
  const ProfileStatus saved = SaveSettings(location, ini);
  ASSERT_TRUE(saved.ok()) << saved.Message();

  // Only the value of Return1 differs from the defaults, 60 for 71; the comment line, the order
  // and the CRLF line ends are carried over.
  EXPECT_EQ(ReadBytes(xdg / "quillox" / "QUILLOX.INI"),
            "; starting settings\r\n[Position]\r\nReturn1=60\r\nReturnRimA=5\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((xdg / "quillox").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The parent made on the way must be as private as the last directory.
  ASSERT_EQ(::stat(xdg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadBytes(install.share / "QUILLOX.INI"), defaults);
}

TEST(AppPathsTest, UsersFileIsReadOverTheDefaults) {
  FakeInstall install;
  WriteBytes(install.share / "QUILLOX.INI",
             "[Position]\r\nReturn1=71\r\nReturnRimA=5\r\n[Other]\r\nEndToExit=1\r\n");
  const UserEnvironment env = install.Home("u");
  const SettingsLocation location = LocateSettings(install.exe, "QUILLOX.INI", env);
  fs::create_directories(location.file.parent_path());
  // The section is spelled in another case and the lines end in a bare LF, unlike the defaults;
  // both files must still be matched key by key.
  WriteBytes(location.file, "[position]\nReturn1=40\nReturnRimA=\n");

  ProfileFile ini;
  ASSERT_TRUE(LoadSettings(location, &ini).ok());
  EXPECT_EQ(ini.Read("Position", "Return1"), "40");
  EXPECT_EQ(ini.Read("Position", "ReturnRimA"), "");  // an empty value is the user's choice
  EXPECT_EQ(ini.Read("Other", "EndToExit"), "1");     // a key the user's file lacks
}

TEST(AppPathsTest, UnreadableUsersFileIsAnErrorNotTheDefaults) {
  FakeInstall install;
  WriteBytes(install.share / "QUILLOX.INI", "[Position]\r\nReturn1=71\r\n");
  const UserEnvironment env = install.Home("u");
  const SettingsLocation location = LocateSettings(install.exe, "QUILLOX.INI", env);
  // A directory fails to load whoever runs the test, whereas a file with its read bits removed
  // would still be readable by root.
  fs::create_directories(location.file);  // a directory where the file should be
  // Starts out filled, so that the last check shows a failed load emptying it instead of leaving
  // old settings behind.
  ProfileFile ini = ProfileFile::FromBytes("[x]\r\ny=1\r\n");
  EXPECT_FALSE(LoadSettings(location, &ini).ok());
  EXPECT_EQ(ini.ToBytes(), "");
}

TEST(AppPathsTest, TwoUsersKeepTheirOwnSettings) {
  FakeInstall install;
  WriteBytes(install.share / "QUILLOX.INI", "[Position]\r\nReturn1=71\r\n");
  ::chmod(install.bin.c_str(), 0555);
  const UserEnvironment alice = install.Home("alice");
  const UserEnvironment bob = install.Home("bob");
  AsOrdinaryUser user;
  ASSERT_TRUE(user.ok());

  const SettingsLocation a = LocateSettings(install.exe, "QUILLOX.INI", alice);
  const SettingsLocation b = LocateSettings(install.exe, "QUILLOX.INI", bob);
  ASSERT_NE(a.file, b.file);
  ProfileFile ini;
  ASSERT_TRUE(LoadSettings(a, &ini).ok());
  ini.Write("Position", "Return1", "30");
  ASSERT_TRUE(SaveSettings(a, ini).ok());

  // Both are loaded afresh from disk: the first gets the saved 30, the second still the default
  // 71.
  ProfileFile alices, bobs;
  ASSERT_TRUE(LoadSettings(a, &alices).ok());
  ASSERT_TRUE(LoadSettings(b, &bobs).ok());
  EXPECT_EQ(alices.Read("Position", "Return1"), "30");
  EXPECT_EQ(bobs.Read("Position", "Return1"), "71");
  // Loading creates nothing; a user's file appears only with a save.
  EXPECT_FALSE(fs::exists(b.file));
}

// ExplicitSettings sets no defaults, so nothing is filled in from share/. The missing key reads as
// nullopt, which differs from a key with an empty value.
TEST(AppPathsTest, ExplicitFileStandsAlone) {
  FakeInstall install;
  WriteBytes(install.share / "QUILLOX.INI", "[Other]\r\nEndToExit=1\r\n");
  const fs::path own = install.tmp.path() / "mine.ini";
  WriteBytes(own, "[Position]\r\nReturn1=50\r\n");
  ProfileFile ini;
  ASSERT_TRUE(LoadSettings(ExplicitSettings(own), &ini).ok());
  EXPECT_EQ(ini.Read("Position", "Return1"), "50");
  EXPECT_EQ(ini.Read("Other", "EndToExit"), std::nullopt);
}

}  // namespace
}  // namespace quillox

namespace quillox {
namespace {

TEST(AppPathsTest, RelativeSoundIsBesideTheSettingsOrAmongTheDataFiles) {
  FakeInstall install;
  const UserEnvironment env = install.Home("u");
  const SettingsLocation location = LocateSettings(install.exe, "QUILLOX.INI", env);
  const fs::path config = location.file.parent_path();
  fs::create_directories(config);
  WriteBytes(install.share / "chime.wav", "RIFF");
  WriteBytes(config / "mine.wav", "RIFF");
  // Not beside the settings nor beside the program, so the search ends at share/.
  EXPECT_EQ(RelativeDataFile(location, install.exe, "chime.wav"), install.share / "chime.wav");
  EXPECT_EQ(RelativeDataFile(location, install.exe, "mine.wav"), config / "mine.wav");
  // An absolute name is returned without a check that it exists.
  EXPECT_EQ(RelativeDataFile(location, install.exe, "/srv/a.wav"), fs::path("/srv/a.wav"));
  // Found nowhere, it is named beside the settings file, not under share/ as DataFilePath alone
  // would do.
  EXPECT_EQ(RelativeDataFile(location, install.exe, "gone.wav"), config / "gone.wav");
  WriteBytes(config / "chime.wav", "RIFF");  // the user's own wins
  EXPECT_EQ(RelativeDataFile(location, install.exe, "chime.wav"), config / "chime.wav");
}

}  // namespace
}  // namespace quillox
