#include "assist/formatter_files.h"

#include <system_error>

#include "assist/sjis_text.h"
#include "platform/profile_file.h"

namespace crvl {

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Where the file name of `path` begins.
size_t FileNameStart(std::string_view path) {
  size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  return start;
}

// Where the extension of `path` begins; path.size() when there is none.
size_t ExtensionStart(std::string_view path) {
  const size_t name = FileNameStart(path);
  const size_t dot = path.rfind('.');
  return (dot == std::string_view::npos || dot < name) ? path.size() : dot;
}

}  // namespace

std::filesystem::path FormatterProgramPath(const std::filesystem::path& dir) {
#ifdef _WIN32
  return dir / "QUILLOX.EXE";
#else
  return dir / "quillox";
#endif
}

std::filesystem::path FormatterIniPath(const std::filesystem::path& dir) {
  return dir / "QUILLOX.INI";
}

FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir) {
  return ReadFormatterExtensions(dir, quillox::ExplicitSettings(FormatterIniPath(dir)));
}

FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir,
                                            const quillox::SettingsLocation& location) {
  FormatterExtensions extensions;
  std::error_code ec;
  if (!std::filesystem::exists(FormatterProgramPath(dir), ec) ||
      (!std::filesystem::exists(location.file, ec) &&
       (location.defaults.empty() || !std::filesystem::exists(location.defaults, ec)))) {
    return extensions;
  }
  quillox::ProfileFile ini;
  if (!quillox::LoadSettings(location, &ini).ok()) return extensions;
  std::string encoding = ini.Read("File", "Encoding").value_or(std::string());
  for (char& c : encoding) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  extensions.Utf8 = encoding == "UTF-8";
  auto read = [&](const char* key) {
    return MailTextToUtf8(ini.Read("File", key).value_or(std::string()), extensions.Utf8);
  };
  extensions.PostFileInExt = read("PostFileInExt");
  extensions.PostFileOutExt = read("PostFileOutExt");
  extensions.ErrorFileOutExt = read("ErrorFileOutExt");
  return extensions;
}

std::string PathExtension(std::string_view path) {
  return std::string(path.substr(ExtensionStart(path)));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  return std::string(path.substr(0, ExtensionStart(path))) + std::string(extension);
}

bool NeedsFormatting(std::string_view path, const FormatterExtensions& extensions) {
  return !extensions.PostFileInExt.empty() &&
         UpperAscii(extensions.PostFileInExt) == UpperAscii(PathExtension(path));
}

}  // namespace crvl
