#include "assist/sjis_text.h"

#include <algorithm>
#include <optional>

#include "platform/sjis_codec.h"

namespace crvl {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

bool IsSjisLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

namespace {

// A long damaged text is halved until the halves convert whole or are
// short enough to go character by character, so one bad byte in a long
// line costs a few conversions, not one per character.
constexpr size_t kCharByCharBytes = 64;
constexpr size_t kPieceBytes = 64 * 1024;

// Where the character that holds byte `at` ends, counting from the start.
size_t CharBoundaryAfter(std::string_view sjis, size_t at) {
  size_t i = 0;
  while (i < at && i < sjis.size())
    i += IsSjisLeadByte(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
  return std::min(i, sjis.size());
}

void AppendSjisLossy(std::string_view sjis, std::string& out) {
  if (sjis.size() > 2 * kPieceBytes) {
    // A long text goes in pieces of a fixed size: the converter's buffers
    // stay small, and damage is looked for only in the piece that has it.
    size_t start = 0;
    while (start < sjis.size()) {
      const size_t end = CharBoundaryAfter(sjis.substr(start), kPieceBytes) + start;
      AppendSjisLossy(sjis.substr(start, end - start), out);
      start = end;
    }
    return;
  }
  if (std::optional<std::string> whole = quillox::SjisToUtf8(sjis)) {
    out += *whole;
    return;
  }
  if (sjis.size() > kCharByCharBytes) {
    const size_t half = CharBoundaryAfter(sjis, sjis.size() / 2);
    if (half > 0 && half < sjis.size()) {
      AppendSjisLossy(sjis.substr(0, half), out);
      AppendSjisLossy(sjis.substr(half), out);
      return;
    }
  }
  // Character by character, so that only the damage is lost.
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
}

}  // namespace

std::string SjisToUtf8Lossy(std::string_view sjis) {
  // ASCII is the same in both: most lines of a long mail need no converter.
  if (std::all_of(sjis.begin(), sjis.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(sjis);
  }
  std::string out;
  AppendSjisLossy(sjis, out);
  return out;
}

namespace {

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is
// none (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF, a sequence cut short).
size_t Utf8SequenceLength(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::string Utf8Lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t n = Utf8SequenceLength(text);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return out;
}

std::string MailTextToUtf8(std::string_view text, bool utf8) {
  return utf8 ? Utf8Lossy(text) : SjisToUtf8Lossy(text);
}

}  // namespace crvl
