#include "assist/mail_encoding.h"

#include <cstddef>

#include "assist/sjis_text.h"
#include "platform/sjis_codec.h"

namespace crvl {

namespace {

// How much of a mail is looked at to tell UTF-8 from Shift_JIS.
constexpr size_t kSniffBytes = 64 * 1024;

bool IsUtf8(const std::string& text) { return Utf8Lossy(text) == text; }

bool HasMultiByte(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

template <typename Visit>
void ForEachText(const MailParts& parts, Visit visit) {
  if (!visit(parts.Address) || !visit(parts.Title)) return;
  for (const std::string& line : parts.Body) {
    if (!visit(line)) return;
  }
}

}  // namespace

std::string MailEncodingNote(const MailParts& parts, bool utf8) {
  if (utf8) {
    bool clean = true;
    ForEachText(parts, [&](const std::string& text) { return clean = IsUtf8(text); });
    return clean ? std::string() : kMailNotUtf8Note;
  }
  // Shift_JIS Japanese is almost never valid UTF-8; UTF-8 Japanese is
  // valid UTF-8 throughout.
  size_t seen = 0;
  bool utf8_like = true;
  bool multi_byte = false;
  ForEachText(parts, [&](const std::string& text) {
    if (!HasMultiByte(text)) return seen < kSniffBytes;
    if (!IsUtf8(text)) {
      utf8_like = false;
      return false;
    }
    multi_byte = true;
    seen += text.size();
    return seen < kSniffBytes;
  });
  if (utf8_like && multi_byte) return kMailLooksUtf8Note;
  bool clean = true;
  ForEachText(parts, [&](const std::string& text) {
    return clean = !HasMultiByte(text) || quillox::SjisToUtf8(text).has_value();
  });
  return clean ? std::string() : kMailNotSjisNote;
}

}  // namespace crvl
