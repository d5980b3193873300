#include "assist/formatter_files.h"

#include <system_error>

#include "base/dbcs.h"
#include "base/sjis_codec.h"
#include "base/utf8.h"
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
  FormatterExtensions extensions;
  std::error_code ec;
  if (!std::filesystem::exists(FormatterProgramPath(dir), ec) ||
      !std::filesystem::exists(FormatterIniPath(dir), ec)) {
    return extensions;
  }
  quillox::ProfileFile ini;
  if (!ini.Load(FormatterIniPath(dir)).ok()) return extensions;
  std::string encoding = ini.Read("File", "Encoding").value_or(std::string());
  for (char& c : encoding) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  extensions.Utf8 = encoding == "UTF-8";
  auto read = [&](const char* key) {
    const std::string text = ini.Read("File", key).value_or(std::string());
    return extensions.Utf8 ? quillox::Utf8Lossy(text) : quillox::SjisToUtf8Lossy(text);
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
         quillox::AsciiUpper(extensions.PostFileInExt) == quillox::AsciiUpper(PathExtension(path));
}

}  // namespace crvl
