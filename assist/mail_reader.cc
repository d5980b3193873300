#include "assist/mail_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/error_text.h"

namespace crvl {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Whether `s` begins with `prefix` (lower case) once A-Z are lowered.
bool StartsWithFolded(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(s[i]) != prefix[i]) return false;
  }
  return true;
}

constexpr char kSubjectMark[] = "?subject=";
constexpr size_t kSubjectMarkSize = sizeof(kSubjectMark) - 1;

// The filler of AppendHandle: a fixed 80 spaces, so that a handle column
// far beyond the title ends up right after them.
constexpr size_t kHandleFiller = 80;

}  // namespace

std::string Trim(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return std::string(s.substr(begin, end - begin));
}

std::string LeftTrim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size() && IsBlank(s[begin])) ++begin;
  return std::string(s.substr(begin));
}

std::vector<std::string> SplitMailLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

std::string ExtractAddress(std::string_view line) {
  if (StartsWithFolded(line, "mailto:")) return LeftTrim(line.substr(7));
  if (StartsWithFolded(line, "mailto :")) return LeftTrim(line.substr(8));
  if (StartsWithFolded(line, "to:inet#")) return LeftTrim(line.substr(8));
  return std::string(line);
}

bool IsMailAddress(std::string_view line) {
  const size_t at = line.find('@');
  const size_t dot = line.find('.');
  // Both present, and neither in column 1.
  if (at == std::string_view::npos || dot == std::string_view::npos) return false;
  if (at == 0 || dot == 0) return false;
  const char last = line.back();
  if (last == '.' || last == '@') return false;
  // Only this test looks past the prefix, so "mailto: x@y.z" passes.
  if (ExtractAddress(line).find(' ') != std::string::npos) return false;
  return at < line.rfind('.');
}

std::string AppendHandle(std::string_view title, const ReadingOptions& options) {
  if (!options.UseHandle) return std::string(title);
  if (options.HandlePos == 0) return std::string(title) + options.HandleName;
  std::string padded(title);
  padded.append(kHandleFiller, ' ');
  const int64_t keep = static_cast<int64_t>(options.HandlePos) - 1;
  if (keep < 1) return options.HandleName;
  padded.resize(std::min<size_t>(padded.size(), static_cast<size_t>(keep)));
  return padded + options.HandleName;
}

void SkipLeadingEmptyLines(std::vector<std::string>& lines) {
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  if (first == lines.size()) {
    throw MailRangeError("本文がありません。ヘッダの 2 行の後に空でない行がありません。");
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
}

std::optional<MailParts> ReadMailText(std::string_view bytes, const ReadingOptions& options) {
  std::vector<std::string> lines = SplitMailLines(bytes);
  if (lines.size() < 2) {
    throw MailRangeError(
        "メールファイルの行が足りません。1 行目と 2 行目にメールアドレスと件名が要ります。");
  }
  lines[0] = Trim(lines[0]);
  lines[1] = Trim(lines[1]);

  MailParts parts;
  const size_t mark = LowerAscii(lines[0]).find(kSubjectMark);
  size_t header_lines = 2;
  if (mark != std::string::npos) {
    // One-line form: address and subject in line 1, as in a mailto: link.
    parts.Address = ExtractAddress(std::string_view(lines[0]).substr(0, mark));
    parts.Title = AppendHandle(std::string_view(lines[0]).substr(mark + kSubjectMarkSize), options);
    header_lines = 1;
  } else {
    bool address_first;
    if (options.FixAdress) {
      address_first = options.AdressLine != 2;
    } else if (IsMailAddress(lines[0])) {
      address_first = true;  // line 1 wins when both lines pass
    } else if (IsMailAddress(lines[1])) {
      address_first = false;
    } else {
      return std::nullopt;
    }
    const std::string& address = address_first ? lines[0] : lines[1];
    const std::string& title = address_first ? lines[1] : lines[0];
    parts.Address = ExtractAddress(address);
    parts.Title = AppendHandle(title, options);
  }
  parts.Body.assign(
      std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(header_lines)),
      std::make_move_iterator(lines.end()));
  return parts;
}

std::optional<MailParts> ReadMailFile(const std::filesystem::path& path,
                                      const ReadingOptions& options) {
  const std::string name = path.string();
  auto fail = [&](const std::string& reason) -> MailFileError {
    return MailFileError("メールファイルを読めません: " + name + ": " + reason);
  };
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) throw fail(ec.message());
  // A FIFO or device would block or never end; a directory has no lines.
  if (!std::filesystem::is_regular_file(status)) throw fail("通常のファイルではありません");
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw fail(ec.message());
  if (size > kMaxMailFileBytes) throw fail("ファイルが大きすぎます (64 MiB まで)");

  std::ifstream in(path, std::ios::binary);
  if (!in) throw fail(quillox::ErrorText(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw fail("読み込みエラー");
  return ReadMailText(bytes, options);
}

}  // namespace crvl
