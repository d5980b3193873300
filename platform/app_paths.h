// Where the programs find their settings files and their data files.
//
// Settings: a program's INI file (QUILLOX.INI, CRVL.INI) beside its
// executable is used when it is there and the directory can be written by
// the user (the build tree, an unpacked archive: a "portable" program).
// Otherwise the user's own file $XDG_CONFIG_HOME/quillox/NAME is used
// (~/.config/quillox/NAME when the variable is unset or not absolute); it
// is read over the installed defaults PREFIX/share/quillox/NAME (a key the
// user's file lacks takes the default's value) and is written, directory
// and all, on the first save. Two users thus keep two files, and a system
// install never needs a writable bin/.
//
// Data files (help pages, default INI files, sounds): beside the executable
// when there (the build tree), else PREFIX/share/quillox/, PREFIX being the
// directory above the executable's bin/.
#ifndef QUILLOX_PLATFORM_APP_PATHS_H_
#define QUILLOX_PLATFORM_APP_PATHS_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile_file.h"

namespace quillox {

// The environment the lookup depends on, so tests can give their own.
struct UserEnvironment {
  std::optional<std::string> xdg_config_home;  // $XDG_CONFIG_HOME
  std::optional<std::string> home;             // $HOME (the password entry's when unset)

  static UserEnvironment FromProcess();
};

// One program's settings file.
struct SettingsLocation {
  // Read and written: beside the program, or the user's own; empty when
  // there is no home directory (the defaults are read, a save fails).
  std::filesystem::path file;
  std::filesystem::path defaults;  // read under `file`; empty when there is none (or portable)
  bool portable = false;           // `file` is the one beside the executable

  // Where the settings come from, for --help and messages: "FILE" or
  // "FILE (無ければ DEFAULTS の既定値)", or "DEFAULTS (保存先なし)" without a
  // user's file. Paths in the file system's encoding.
  std::string Describe() const;
};

// The settings file named `ini_name` (e.g. "QUILLOX.INI") of the program
// at `executable`, by the rules above.
SettingsLocation LocateSettings(const std::filesystem::path& executable, std::string_view ini_name,
                                const UserEnvironment& env);
SettingsLocation LocateSettings(const std::filesystem::path& executable, std::string_view ini_name);

// The settings file that a --ini FILE names: that file alone, read and
// written as it is.
SettingsLocation ExplicitSettings(const std::filesystem::path& file);

// The INI file name of the program at `executable`: its base name with the
// ASCII letters upper-cased, and ".INI" (quillox -> QUILLOX.INI).
std::string IniNameOf(const std::filesystem::path& executable);

// PREFIX/share/quillox for the program at `executable` (PREFIX/bin/NAME).
std::filesystem::path InstalledDataDir(const std::filesystem::path& executable);

// The data file `name` of the program at `executable`: beside it when it
// is there, else in InstalledDataDir. A file found nowhere is named where
// it belongs, so a message can say where it was looked for: under
// InstalledDataDir when that directory exists (an install), else beside.
std::filesystem::path DataFilePath(const std::filesystem::path& executable, std::string_view name);

// The file that a relative name in the settings (a sound) means: beside
// the settings file when it is there, else DataFilePath(executable, name)
// when that is there, else (missing) beside the settings file. An absolute
// `name` is itself.
std::filesystem::path RelativeDataFile(const SettingsLocation& location,
                                       const std::filesystem::path& executable,
                                       const std::string& name);

// Loads the settings: `location.file` read over `location.defaults`. A
// missing file is no error (the defaults, or the empty profile); a file
// that exists but cannot be read is, and leaves `out` empty.
ProfileStatus LoadSettings(const SettingsLocation& location, ProfileFile* out);

// Saves `ini` to `location.file`, creating its directory (mode 0700, as
// XDG asks of directories it makes) for the user's first save.
ProfileStatus SaveSettings(const SettingsLocation& location, const ProfileFile& ini);

}  // namespace quillox

#endif  // QUILLOX_PLATFORM_APP_PATHS_H_
