#include "assist/mail_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/dbcs.h"
#include "base/error_text.h"

namespace crvl {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as blank,
// and Trim would eat Japanese text.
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

// In lower case, as it is searched for in a lowered copy of the line.
constexpr char kSubjectMark[] = "?subject=";
constexpr size_t kSubjectMarkSize = sizeof(kSubjectMark) - 1;

// The filler of AppendHandle: a fixed 80 spaces, so that a handle column
// far beyond the title ends up right after them.
constexpr size_t kHandleFiller = 80;

}  // namespace

// For a line of blanks the first loop takes `begin` up to `end`, the second does nothing, and the
// result is empty.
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
    // Steps over the LF of a CR LF, which would otherwise end a second, empty line. "a\r\n\nb"
    // gives "a", "" and "b".
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // When the last byte was a line end, `start` equals the size and no empty line is added.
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
  // back() needs a line that is not empty, which the "@" found above ensures.
  const char last = line.back();
  if (last == '.' || last == '@') return false;
  // Only this test looks past the prefix, so "mailto: x@y.z" passes.
  if (ExtractAddress(line).find(' ') != std::string::npos) return false;
  return at < line.rfind('.');
}

namespace {

// Whether a code point takes two columns: the wide and full-width blocks
// of East Asian text (the characters Shift_JIS writes with two bytes).
bool IsWide(char32_t c) {
  // Half-width katakana start at U+FF61, just behind the range that ends at U+FF60. They take one
  // column, matching their single byte in Shift_JIS.
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

CharSpan FirstChar(std::string_view text, bool utf8) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (!utf8) {
    // A lead byte at the very end has no partner and counts as one byte, so the span never reaches
    // past the text.
    if (quillox::IsLeadByte(b(0)) && text.size() >= 2) return {2, 2};
    return {1, 1};
  }
  const unsigned char lead = b(0);
  // Below 0xC0 are ASCII and stray continuation bytes, both taken singly. `length` comes from the
  // lead byte alone, so the next line checks it against the text that is left.
  const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length == 1 || length > text.size()) return {1, 1};
  // The mask keeps the lead byte's payload bits: 0x0F for length 3. E4 BC 9A gives 4, then 0x13C,
  // then 0x4F1A, which is wide: 3 bytes, 2 columns.
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {1, 1};  // damage: one byte, one column
    c = (c << 6) | (b(i) & 0x3F);
  }
  return {length, IsWide(c) ? 2 : 1};
}

std::string AppendHandle(std::string_view title, const ReadingOptions& options, bool utf8) {
  if (!options.UseHandle) return std::string(title);
  if (options.HandlePos == 0) return std::string(title) + options.HandleName;
  // In 64 bits, so that subtracting 1 from the smallest HandlePos cannot overflow. `keep` is the
  // number of columns before the handle; for HandlePos 1 or a negative one none are left, and the
  // handle replaces the title.
  const int64_t keep = static_cast<int64_t>(options.HandlePos) - 1;
  if (keep < 1) return options.HandleName;
  std::string out;
  int64_t columns = 0;
  size_t at = 0;
  while (at < title.size()) {
    const CharSpan span = FirstChar(title.substr(at), utf8);
    // With HandlePos 5, `keep` is 4: in "abc会" the last character would reach column 5, so it is
    // dropped and one space fills column 4.
    if (columns + span.columns > keep) break;
    columns += span.columns;
    at += span.bytes;
  }
  out.assign(title.substr(0, at));
  // The filler: up to the handle's column, but never more than 80 spaces
  // beyond the title.
  const bool cut = at < title.size();
  const int64_t pad = keep - columns;
  // A cut title lacks at most one column, so the limit matters for short titles. One of 10 columns
  // gets 54 spaces for HandlePos 65; for HandlePos 200 it would need 189, gets 80, and the handle
  // starts at column 91.
  out.append(static_cast<size_t>(cut ? pad : std::min<int64_t>(pad, kHandleFiller)), ' ');
  return out + options.HandleName;
}

void SkipLeadingEmptyLines(std::vector<std::string>& lines) {
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  // Also true for an empty list. The throw comes before the erase, so `lines` is unchanged then.
  if (first == lines.size()) {
    throw MailRangeError("本文がありません。ヘッダの 2 行の後に空でない行がありません。");
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
}

std::optional<MailParts> ReadMailText(std::string_view bytes, const ReadingOptions& options,
                                      bool utf8) {
  std::vector<std::string> lines = SplitMailLines(bytes);
  // Two lines are required even for the one-line form, which is looked for later.
  if (lines.size() < 2) {
    throw MailRangeError(
        "メールファイルの行が足りません。1 行目と 2 行目にメールアドレスと件名が要ります。");
  }
  lines[0] = Trim(lines[0]);
  lines[1] = Trim(lines[1]);

  MailParts parts;
  // Lowering keeps the length, so the position found in the copy is valid in lines[0], whose
  // letter case is kept for address and title.
  const size_t mark = LowerAscii(lines[0]).find(kSubjectMark);
  size_t header_lines = 2;
  if (mark != std::string::npos) {
    // One-line form: address and subject in line 1, as in a mailto: link.
    parts.Address = ExtractAddress(std::string_view(lines[0]).substr(0, mark));
    parts.Title =
        AppendHandle(std::string_view(lines[0]).substr(mark + kSubjectMarkSize), options, utf8);
    header_lines = 1;
  } else {
    bool address_first;
    if (options.FixAdress) {
      // With a fixed address line nothing is tested, so nullopt cannot come from here.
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
    parts.Title = AppendHandle(title, options, utf8);
  }
  // Moves the strings out of `lines`, which must not be read after this.
  parts.Body.assign(
      std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(header_lines)),
      std::make_move_iterator(lines.end()));
  return parts;
}

std::optional<MailParts> ReadMailFile(const std::filesystem::path& path,
                                      const ReadingOptions& options, bool utf8) {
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
  // Checked before the buffer of that size is allocated.
  if (size > kMaxMailFileBytes) throw fail("ファイルが大きすぎます (32 MiB まで)");

  std::ifstream in(path, std::ios::binary);
  if (!in) throw fail(quillox::ErrorText(errno));
  // One read into a string of the file's size; a file that grew meanwhile
  // is read to its end.
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank since its size was taken gives fewer bytes; the zero bytes left over are
  // cut off.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) throw fail("読み込みエラー");
  // Reading exactly the expected bytes does not set the end-of-file flag, so an unchanged file
  // comes here too and adds nothing. After a short read the stream is no longer good.
  if (in.good()) {
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size is tested again, since the first test saw the file before it grew.
    if (bytes.size() > kMaxMailFileBytes) throw fail("ファイルが大きすぎます (32 MiB まで)");
  }
  return ReadMailText(bytes, options, utf8);
}

}  // namespace crvl
