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

#include "base/utf8.h"

namespace quillox {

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

}  // namespace quillox

#endif  // QUILLOX_ENGINE_UNICODE_WIDTH_H_
