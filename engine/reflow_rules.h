// The rules by which Reflower tells whether a received line goes on the
// line before it: list items, separators, signature delimiters and the
// last character of a line, in both encodings.
#ifndef QUILLOX_ENGINE_REFLOW_RULES_H_
#define QUILLOX_ENGINE_REFLOW_RULES_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "base/dbcs.h"
#include "base/utf8.h"
#include "engine/unicode_width.h"

namespace quillox {
namespace reflow_rules {

// What the join rules ask of a single byte, read from a table: one load
// instead of comparisons of ranges.
enum ByteClass : uint8_t {
  kLeadCapable = 1,   // IsLeadByte
  kWordByte = 2,      // ASCII, no blank: goes on an ASCII word
  kAlnumByte = 4,     // an ASCII letter or digit
  kMayBeginList = 8,  // can begin a list item in Shift_JIS: - * + ( 0-9 and 81, 87
  kAsciiStop = 16,    // . ! ?
  kBlankByte = 32,    // IsBlank
};
constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    uint8_t k = 0;
    if (IsLeadByte(c)) k |= kLeadCapable;
    if (b < 0x80 && !IsBlank(c)) k |= kWordByte;
    if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) k |= kAlnumByte;
    if (b == '-' || b == '*' || b == '+' || b == '(' || (b >= '0' && b <= '9') || b == 0x81 ||
        b == 0x87) {
      k |= kMayBeginList;
    }
    if (b == '.' || b == '!' || b == '?') k |= kAsciiStop;
    if (IsBlank(c)) k |= kBlankByte;
    classes[static_cast<size_t>(b)] = k;
  }
  return classes;
}
inline constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();
inline bool Is(char c, ByteClass k) {
  return (kByteClasses[static_cast<unsigned char>(c)] & k) != 0;
}

inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// For each character of three bytes in UTF-8 (U+0800 .. U+FFFF, but for
// the surrogates) before which clusters always end and that joins nothing
// after it, its width with ambiguous characters narrow ([0]) or wide
// ([1]); 0 for every other character (and below U+0800). Such a character
// followed by another one, by ASCII or by the end is a cluster of its own:
// a run of them, as kana and kanji mostly are, is measured from this table
// alone.
struct RunWidths {
  uint8_t of[2][0x10000];
};
inline const RunWidths& RunWidthTable() {
  static const RunWidths* const table = [] {
    using namespace unicode_props;
    const uint8_t* const props = BmpProperties();
    auto* t = new RunWidths{};
    for (char32_t c = 0x800; c < 0x10000; ++c) {
      const uint8_t pr = props[c];
      const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      if (surrogate || !(pr & kAlwaysBreaks) || (pr & (kPrepend | kMayJoinNext))) {
        continue;
      }
      t->of[0][c] = pr & kNarrowWidthMask;
      t->of[1][c] = pr >> kWideWidthShift & kNarrowWidthMask;
    }
    return t;
  }();
  return *table;
}

// The run-table width of the three bytes at p (four readable): 0 when they
// are no character of the table. The table's 0 below U+0800 and for the
// surrogates stands for the checks of DecodeCommonThreeByte.
[[gnu::always_inline]] inline int RunWidthAt(const uint8_t* run_widths, const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if ((v & 0x00C0C0F0u) != 0x008080E0u) return 0;
    return run_widths[(v & 0x0Fu) << 12 | (v >> 2 & 0xFC0u) | (v >> 16 & 0x3Fu)];
  } else {
    return run_widths[DecodeCommonThreeByte(p)];
  }
}

// The same for the last three bytes of a text.
[[gnu::always_inline]] inline int RunWidthOfLast(const uint8_t* run_widths, const char* p) {
  const auto u = [p](int i) { return static_cast<unsigned char>(p[i]); };
  if ((u(0) & 0xF0) != 0xE0 || (u(1) & 0xC0) != 0x80 || (u(2) & 0xC0) != 0x80) return 0;
  return run_widths[(u(0) & 0x0Fu) << 12 | (u(1) & 0x3Fu) << 6 | (u(2) & 0x3Fu)];
}

// The first grapheme cluster of UTF-8 `text` (not empty), as
// NextUtf8Cluster finds it: a character of the run table followed by the
// end, ASCII or another one is three bytes, read from the table.
[[gnu::always_inline]] inline Utf8Cluster FirstUtf8Cluster(std::string_view text,
                                                           bool ambiguous_wide) {
  const char* const p = text.data();
  const size_t n = text.size();
  const uint8_t* const run = RunWidthTable().of[ambiguous_wide ? 1 : 0];
  const int w = n == 3 ? RunWidthOfLast(run, p) : n >= 4 ? RunWidthAt(run, p) : 0;
  if (w != 0 && (n == 3 || static_cast<unsigned char>(p[3]) < 0x80 ||
                 (n == 6   ? RunWidthOfLast(run, p + 3)
                  : n >= 7 ? RunWidthAt(run, p + 3)
                           : 0) != 0)) {
    return {3, w, true};
  }
  return NextUtf8Cluster(p, p + n, ambiguous_wide);
}

// The first character of a text: a whole double-byte character in
// Shift_JIS, a grapheme cluster in UTF-8.
[[gnu::always_inline]] inline std::string_view FirstCharacter(std::string_view text, bool utf8) {
  if (text.empty()) return text;
  if (utf8) {
    return text.substr(0, FirstUtf8Cluster(text, false).length);
  }
  return text.substr(0, Is(text[0], kLeadCapable) && text.size() > 1 ? 2 : 1);
}

inline bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [text](std::string_view p) { return text.substr(0, p.size()) == p; });
}

// List items: bullets and numbers at the start of a line (after blanks).
// `t`: the line without its leading blanks (so not beginning with one).
template <bool kUtf8>
[[gnu::always_inline]] inline bool IsListItem(std::string_view t) {
  if (t.empty()) return false;
  if constexpr (!kUtf8) {
    if (!Is(t[0], kMayBeginList)) return false;  // most lines
  }
  const unsigned char b = static_cast<unsigned char>(t[0]);
  if (b >= 0x80) {
    if constexpr (kUtf8) {
      if (b != 0xE2 && b != 0xE3) return false;
      if (StartsWithAny(t, {"・", "•", "※", "■", "□", "●", "○", "◆", "◇", "★", "☆", "▼", "▽"})) {
        return true;
      }
      char32_t cp = 0;
      return DecodeUtf8(t.data(), t.data() + t.size(), &cp) > 0 && cp >= 0x2460 &&
             cp <= 0x2473;  // ① .. ⑳
    } else {
      // The same bullets in code page 932, and ① .. ⑳ (87 40 .. 87 53).
      if (t.size() < 2) return false;
      const unsigned char c = static_cast<unsigned char>(t[1]);
      if (b == 0x87) return c >= 0x40 && c <= 0x53;
      if (b != 0x81) return false;
      switch (c) {
        case 0x45:
        case 0xa6:
        case 0xa1:
        case 0xa0:
        case 0x9c:
        case 0x9b:
        case 0x9f:
        case 0x9e:
        case 0x9a:
        case 0x99:
        case 0xa5:
        case 0xa4:
          return true;
        default:
          return false;
      }
    }
  }
  switch (b) {
    case '-':
    case '*':
    case '+':
      return t.size() >= 2 && IsBlank(t[1]);
    case '(':
      return t.size() >= 3 && IsAsciiDigit(t[1]);
    default:
      break;
  }
  if (!IsAsciiDigit(t[0])) return false;
  size_t digits = 1;
  while (digits < t.size() && IsAsciiDigit(t[digits])) ++digits;
  return digits < 4 && digits + 1 < t.size() && (t[digits] == '.' || t[digits] == ')') &&
         IsBlank(t[digits + 1]);
}

// A separator: one character, not a letter or digit, three times or more,
// blanks allowed between.
// `t`: the line without its blanks at both ends.
template <bool kUtf8>
[[gnu::always_inline]] inline bool IsSeparator(std::string_view t) {
  // Three characters take three bytes at least.
  if (t.size() < 3 || Is(t[0], kAlnumByte)) return false;
  const std::string_view first = FirstCharacter(t, kUtf8);
  // The text ends in the first character again: most lines are told by
  // their last byte.
  if (t.back() != first.back()) return false;
  size_t count = 0;
  for (size_t i = 0; i < t.size();) {
    if (IsBlank(t[i])) {
      ++i;
      continue;
    }
    // The character here is the first one again (a Shift_JIS character
    // or a one- or two-byte UTF-8 one compared byte by byte).
    if (first.size() <= 2) {
      if (t.size() - i < first.size() || t[i] != first[0] ||
          (first.size() == 2 && t[i + 1] != first[1])) {
        return false;
      }
    } else if (t.substr(i, first.size()) != first) {
      return false;
    }
    ++count;
    i += first.size();
  }
  return count >= 3;
}

// IsSeparator<false> of `t` (no blank at either end) whose first byte is
// of the classes `first`: most lines are told by their first and last
// bytes without a call.
[[gnu::always_inline]] inline bool IsSjisSeparator(std::string_view t, uint8_t first) {
  if (t.size() < 3 || (first & kAlnumByte)) return false;
  if (t.back() != t[(first & kLeadCapable) ? 1 : 0]) return false;
  return IsSeparator<false>(t);
}

// "-- " on a line of its own, also after the blank of a "> " quotation.
// `t`: the line without its leading blanks.
inline bool IsSignatureDelimiter(std::string_view t) {
  return !t.empty() && t[0] == '-' && (t.size() == 2 || (t.size() == 3 && t[2] == ' ')) &&
         t[1] == '-';
}

// Whether the last character of `body` (not empty) is beyond ASCII, and
// whether it is a full stop, question or exclamation mark.
struct LastCharacter {
  bool wide;
  bool full_stop;
};

// The same as bits, which stay in one register: kLastWide when the last
// character of the Shift_JIS text from `begin` to `end` (not empty) is
// beyond ASCII, kLastFullStop when it is a full stop, question or
// exclamation mark.
//
// In Shift_JIS a byte that can be no lead byte ends a character; the
// lead-capable bytes after it pair up from the left. So the last character
// is two bytes when an odd number of lead-capable bytes stand right before
// the last byte.
enum LastBits : unsigned { kLastWide = 1, kLastFullStop = 2 };
[[gnu::always_inline]] inline unsigned LastBitsOfSjis(const char* begin, const char* end) {
  const unsigned char b = static_cast<unsigned char>(end[-1]);
  // A last byte beyond ASCII is a character of its own or the trail of one
  // whose lead is: either way the character is beyond ASCII, and no full
  // stop (each of those ends in a byte below 0x80).
  if (b >= 0x80) return kLastWide;
  const size_t n = static_cast<size_t>(end - begin);
  if (n >= 2 && Is(end[-2], kLeadCapable)) {
    size_t j = n - 2;
    while (j > 0 && Is(begin[j - 1], kLeadCapable)) --j;
    if ((n - 1 - j) % 2 == 1) {  // 。．！？ in code page 932
      return kLastWide | ((static_cast<unsigned char>(end[-2]) == 0x81 &&
                           (b == 0x42 || b == 0x44 || b == 0x49 || b == 0x48))
                              ? kLastFullStop
                              : 0u);
    }
  }
  return Is(static_cast<char>(b), kAsciiStop) ? kLastFullStop : 0u;
}
[[gnu::always_inline]] inline LastCharacter LastOfSjis(std::string_view body) {
  const unsigned last = LastBitsOfSjis(body.data(), body.data() + body.size());
  return {(last & kLastWide) != 0, (last & kLastFullStop) != 0};
}

// Whether the ASCII word at the start of `text` (up to a blank or a byte
// beyond ASCII) is longer than `room` bytes; looks at no more than
// room + 1 of them.
inline bool AsciiWordLongerThan(std::string_view text, int64_t room) {
  if (room < 0) return true;
  const size_t limit = std::min(text.size(), static_cast<size_t>(room) + 1);
  size_t word = 0;
  while (word < limit && Is(text[word], kWordByte)) {
    ++word;
  }
  return static_cast<int64_t>(word) > room;
}

}  // namespace reflow_rules
}  // namespace quillox

#endif  // QUILLOX_ENGINE_REFLOW_RULES_H_
