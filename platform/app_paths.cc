#include "platform/app_paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

// The data directory as seen from the directory of the programs, set by the
// build from the install layout (bin/ and share/quillox/ by default).
#ifndef QUILLOX_DATA_FROM_BIN
#define QUILLOX_DATA_FROM_BIN "../share/quillox"
#endif

namespace quillox {

namespace {

namespace fs = std::filesystem;

// The directory below which the programs keep the user's settings files.
constexpr const char* kConfigSubdir = "quillox";

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Whether this process, as the user it acts for, may create files in `dir`
// (the effective ids count, as for the open that a save does).
bool UserCanWrite(const fs::path& dir) {
  return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

fs::path UserConfigHome(const UserEnvironment& env) {
  // A relative $XDG_CONFIG_HOME is invalid and is ignored, as XDG says.
  if (env.xdg_config_home && !env.xdg_config_home->empty() &&
      fs::path(*env.xdg_config_home).is_absolute()) {
    return *env.xdg_config_home;
  }
  // Without a home directory there is no user's file: never one relative
  // to the current directory.
  if (!env.home || !fs::path(*env.home).is_absolute()) return {};
  return fs::path(*env.home) / ".config";
}

}  // namespace

UserEnvironment UserEnvironment::FromProcess() {
  UserEnvironment env;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) env.xdg_config_home = xdg;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    env.home = home;
  } else if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
    env.home = pw->pw_dir;
  }
  return env;
}

std::string SettingsLocation::Describe() const {
  if (file.empty())
    return (defaults.empty() ? std::string("既定値") : defaults.string()) + " (保存先なし)";
  if (defaults.empty()) return file.string();
  return file.string() + " (無ければ " + defaults.string() + " の既定値)";
}

std::string IniNameOf(const fs::path& executable) {
  // The name is in the file system's encoding (UTF-8), not Shift_JIS, so
  // only the ASCII letters are touched, byte by byte.
  std::string name = executable.stem().string();
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name + ".INI";
}

fs::path InstalledDataDir(const fs::path& executable) {
  return (executable.parent_path() / QUILLOX_DATA_FROM_BIN).lexically_normal();
}

fs::path DataFilePath(const fs::path& executable, std::string_view name) {
  const fs::path beside = executable.parent_path() / name;
  if (IsRegularFile(beside)) return beside;
  std::error_code ec;
  const fs::path installed = InstalledDataDir(executable);
  return fs::is_directory(installed, ec) ? installed / name : beside;
}

fs::path RelativeDataFile(const SettingsLocation& location, const fs::path& executable,
                          const std::string& name) {
  if (fs::path(name).is_absolute()) return name;
  const fs::path beside = location.file.parent_path() / name;
  if (IsRegularFile(beside)) return beside;
  const fs::path data = DataFilePath(executable, name);
  return IsRegularFile(data) ? data : beside;
}

SettingsLocation LocateSettings(const fs::path& executable, std::string_view ini_name,
                                const UserEnvironment& env) {
  SettingsLocation location;
  const fs::path beside = executable.parent_path() / ini_name;
  if (IsRegularFile(beside) && UserCanWrite(executable.parent_path())) {
    location.file = beside;
    location.portable = true;
    return location;
  }
  if (const fs::path config = UserConfigHome(env); !config.empty()) {
    location.file = config / kConfigSubdir / ini_name;
  }
  // The installed defaults; a program unpacked where the user cannot
  // write keeps its own file as the defaults.
  if (const fs::path installed = InstalledDataDir(executable) / ini_name;
      IsRegularFile(installed)) {
    location.defaults = installed;
  } else if (IsRegularFile(beside)) {
    location.defaults = beside;
  }
  return location;
}

SettingsLocation LocateSettings(const fs::path& executable, std::string_view ini_name) {
  return LocateSettings(executable, ini_name, UserEnvironment::FromProcess());
}

SettingsLocation ExplicitSettings(const fs::path& file) {
  SettingsLocation location;
  location.file = file;
  return location;
}

ProfileStatus LoadSettings(const SettingsLocation& location, ProfileFile* out) {
  ProfileFile own;
  if (ProfileStatus loaded = location.file.empty() ? ProfileStatus() : own.Load(location.file);
      !loaded.ok()) {
    *out = ProfileFile();
    return loaded;
  }
  if (!location.defaults.empty()) {
    ProfileFile defaults;
    if (ProfileStatus loaded = defaults.Load(location.defaults); !loaded.ok()) {
      *out = ProfileFile();
      return loaded;
    }
    // Before the first save the user's file is the defaults as they stand,
    // comments and all.
    if (!IsRegularFile(location.file)) {
      *out = std::move(defaults);
      return ProfileStatus();
    }
    own.FillFrom(defaults);
  }
  *out = std::move(own);
  return ProfileStatus();
}

ProfileStatus SaveSettings(const SettingsLocation& location, const ProfileFile& ini) {
  if (location.file.empty())
    return ProfileStatus::Error("no home directory for the settings", ENOENT);
  const fs::path dir = location.file.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
      // Parents made here get 0700 too: they are the user's configuration.
      fs::path made;
      for (const fs::path& part : dir) {
        made /= part;
        if (fs::is_directory(made, ec)) continue;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
          return ProfileStatus::Error("cannot create " + made.string(), errno);
        }
      }
    }
  }
  return ini.Save(location.file);
}

}  // namespace quillox
