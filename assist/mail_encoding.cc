#include "assist/mail_encoding.h"

#include <cstddef>

#include "base/sjis_codec.h"
#include "base/utf8.h"

namespace crvl {

namespace {

// How much of a mail is looked at to tell UTF-8 from Shift_JIS.
constexpr size_t kSniffBytes = 64 * 1024;

bool IsUtf8(const std::string& text) { return quillox::Utf8Lossy(text) == text; }

bool HasMultiByte(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The start of `text` that is looked at: at most kSniffBytes, without the
// character the cut may have split.
std::string SniffedPart(const std::string& text) {
  if (text.size() <= kSniffBytes) return text;
  std::string head = text.substr(0, kSniffBytes);
  while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
  if (!head.empty() && static_cast<unsigned char>(head.back()) >= 0xC0) head.pop_back();
  return head;
}

template <typename Visit>
void ForEachText(const MailParts& parts, Visit visit) {
  if (!visit(parts.Address) || !visit(parts.Title)) return;
  for (const std::string& line : parts.Body) {
    if (!visit(line)) return;
  }
}

}  // namespace

std::string MailTextToUtf8(std::string_view text, bool utf8) {
  return utf8 ? quillox::Utf8Lossy(text) : quillox::SjisToUtf8Lossy(text);
}

bool MailLooksLikeUtf8(const MailParts& parts) {
  size_t seen = 0;
  bool utf8_like = true;
  bool multi_byte = false;
  ForEachText(parts, [&](const std::string& text) {
    if (!HasMultiByte(text)) return seen < kSniffBytes;
    if (!IsUtf8(SniffedPart(text))) {
      utf8_like = false;
      return false;
    }
    multi_byte = true;
    seen += text.size();
    return seen < kSniffBytes;
  });
  return utf8_like && multi_byte;
}

std::string MailEncodingNote(bool utf8, bool looks_utf8, bool damaged) {
  if (!utf8 && looks_utf8) return kMailLooksUtf8Note;
  if (!damaged) return std::string();
  return utf8 ? kMailNotUtf8Note : kMailNotSjisNote;
}

bool IsDamaged(const std::string& text, bool utf8) {
  if (utf8) return !IsUtf8(text);
  return HasMultiByte(text) && !quillox::SjisToUtf8(text).has_value();
}

std::vector<std::string> MailLinesToUtf8(std::vector<std::string>& lines, bool utf8,
                                         bool* damaged) {
  // LF is ASCII and no trail byte of either encoding, so converting lines
  // joined by LF and splitting afterwards gives each line's conversion.
  constexpr size_t kBlockBytes = 256 * 1024;
  std::vector<std::string> out;
  out.reserve(lines.size());
  size_t next = 0;
  std::string block;
  while (next < lines.size()) {
    block.clear();
    const size_t first = next;
    while (next < lines.size() &&
           (next == first || block.size() + lines[next].size() < kBlockBytes)) {
      if (next > first) block += '\n';
      block += lines[next];
      std::string().swap(lines[next]);
      ++next;
    }
    const std::string converted = MailTextToUtf8(block, utf8);
    // Shift_JIS has no U+FFFD of its own: one in the result is damage.
    if (utf8 ? converted != block : converted.find("\xEF\xBF\xBD") != std::string::npos) {
      *damaged = true;
    }
    size_t start = 0;
    for (size_t i = first; i < next; ++i) {
      size_t end = converted.find('\n', start);
      if (end == std::string::npos) end = converted.size();
      out.emplace_back(converted, start, end - start);
      start = end + 1;
    }
  }
  return out;
}

}  // namespace crvl
