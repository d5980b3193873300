// Display widths and grapheme clusters of UTF-8 text.
//
// The Unicode data (East Asian Width, general category, grapheme break
// properties, grapheme cluster boundaries) comes from ICU and is reached
// through this file only, so the rest of the engine stays standard C++.
//
// Widths: wide and full-width characters are 2 columns, combining marks and
// zero-width characters 0, everything else 1 (control characters and
// spacing marks too).
// Ambiguous-width characters are 1, or 2 when `ambiguous_wide` is set. A
// grapheme cluster is as wide as its characters together, except that an
// emoji sequence is as wide as its first character (what follows a
// zero-width joiner and a skin-tone modifier on a character that takes one
// add nothing) and at least 2
// with the emoji variation selector or as a flag. A byte that does not begin a valid
// UTF-8 sequence is a cluster of its own, one column wide.
#ifndef QUILLOX_ENGINE_UNICODE_WIDTH_H_
#define QUILLOX_ENGINE_UNICODE_WIDTH_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillox {

// Decodes the UTF-8 sequence at p (strictly: no overlong forms, no
// surrogates, nothing above U+10FFFF) and returns its length, or 0 when the
// bytes at p are not one. REQUIRES: p < end.
inline int DecodeUtf8(const char* p, const char* end, char32_t* cp) {
  const auto u = [p](int i) { return static_cast<unsigned char>(p[i]); };
  const auto cont = [&u](int i) { return (u(i) & 0xC0) == 0x80; };
  const unsigned char b = u(0);
  const ptrdiff_t left = end - p;
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  if (b < 0xC2) return 0;
  if (b < 0xE0) {
    if (left < 2 || !cont(1)) return 0;
    *cp = (b & 0x1Fu) << 6 | (u(1) & 0x3Fu);
    return 2;
  }
  if (b < 0xF0) {
    if (left < 3 || !cont(1) || !cont(2)) return 0;
    const char32_t c = (b & 0x0Fu) << 12 | (u(1) & 0x3Fu) << 6 | (u(2) & 0x3Fu);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return 3;
  }
  if (b < 0xF5) {
    if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
    const char32_t c =
        (b & 0x07u) << 18 | (u(1) & 0x3Fu) << 12 | (u(2) & 0x3Fu) << 6 | (u(3) & 0x3Fu);
    if (c < 0x10000 || c > 0x10FFFF) return 0;
    *cp = c;
    return 4;
  }
  return 0;
}

// The character of the three-byte sequence at p when it is one of the
// common ones (leads E1-EC, EE, EF: no overlong form or surrogate to rule
// out), else 0. Four bytes from p must be readable.
inline char32_t DecodeCommonThreeByte(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if ((v & 0x00C0C0F0u) != 0x008080E0u) return 0;
    const uint32_t lead = v & 0x0Fu;
    if (lead == 0 || lead == 0x0D) return 0;
    return lead << 12 | (v >> 2 & 0xFC0u) | (v >> 16 & 0x3Fu);
  } else {
    const unsigned char b = static_cast<unsigned char>(p[0]);
    if (b < 0xE1 || b > 0xEF || b == 0xED) return 0;
    char32_t cp;
    return DecodeUtf8(p, p + 3, &cp) == 3 ? cp : 0;
  }
}

// Properties of the characters below U+10000, one byte each, for the hot
// loops of the wrapper: the width with ambiguous characters narrow in
// kNarrowWidthMask, wide in kWideWidthMask (shifted by 2), kAlwaysBreaks
// for a character before which a grapheme cluster always ends (unless the
// character before it is kPrepend or kMayJoinNext: an extending character
// or a joiner, after which an Indic consonant joins a conjunct).
namespace unicode_props {
constexpr uint8_t kNarrowWidthMask = 0x03;
constexpr uint8_t kWideWidthShift = 2;
constexpr uint8_t kAlwaysBreaks = 0x10;
constexpr uint8_t kPrepend = 0x20;
constexpr uint8_t kMayJoinNext = 0x40;
}  // namespace unicode_props
const uint8_t* BmpProperties();
// The same by blocks of 256 characters: the properties every character of
// the block shares, or kMixedBlock when they differ. Kana and kanji lie in
// uniform blocks, so a loop over Japanese text mostly reads this small
// table only.
constexpr uint8_t kMixedBlock = 0xFF;
const uint8_t* BmpBlockProperties();

inline uint8_t BmpPropertiesOf(const uint8_t* blocks, const uint8_t* props, char32_t cp) {
  const uint8_t block = blocks[cp >> 8];
  return block != kMixedBlock ? block : props[cp];
}

// One grapheme cluster found at the start of a text.
struct Utf8Cluster {
  size_t length = 0;  // bytes; at least 1 for a text that is not empty
  int32_t width = 0;  // columns
  bool valid = true;  // false for a byte that is not UTF-8
};

// The cluster at the start of [p, end). REQUIRES: p < end.
Utf8Cluster NextUtf8Cluster(const char* p, const char* end, bool ambiguous_wide);

// The bytes of `text` before its trailing extending characters and joiners
// (combining marks, variation selectors, skin-tone modifiers, the
// zero-width joiner and non-joiner): a character with what follows it
// stripped off. The whole length when nothing trails.
size_t Utf8LengthBeforeExtenders(std::string_view text);

// `text` (valid UTF-8) in Normalization Form C, into `out`; false when it
// already is in that form or cannot be normalized.
bool Utf8ComposedDiffers(std::string_view text, std::string& out);

// The display width of a text, cluster by cluster.
int64_t Utf8TextWidth(std::string_view text, bool ambiguous_wide);

// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// The number of characters (code points) of more than one byte in `text`,
// or -1 when it is not valid UTF-8. A sequence cut by the end of `text` is
// ignored, so that a cut prefix of a longer text can be judged.
int64_t CountUtf8MultiByte(std::string_view text);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_UNICODE_WIDTH_H_
