#include "assist/sjis_text.h"

#include <optional>

#include "platform/sjis_codec.h"

namespace crvl {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::string SjisToUtf8Lossy(std::string_view sjis) {
  if (std::optional<std::string> whole = quillox::SjisToUtf8(sjis)) return *whole;
  // Damaged text: character by character, so that only the damage is lost.
  std::string out;
  size_t i = 0;
  while (i < sjis.size()) {
    size_t length = 1;
    if (IsSjisLeadByte(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size()) length = 2;
    std::optional<std::string> one = quillox::SjisToUtf8(sjis.substr(i, length));
    if (!one && length == 2) {
      // A lead byte with an impossible trail: the trail may begin the next
      // character.
      length = 1;
      one = std::nullopt;
    }
    out += one ? *one : kReplacement;
    i += length;
  }
  return out;
}

}  // namespace crvl
