// Display widths and grapheme clusters of UTF-8 text.
//
// The Unicode data (East Asian Width, general category, grapheme break
// properties) comes from libraries and is reached through this file only,
// so the rest of the engine stays standard C++.
//
// Widths: wide and full-width characters are 2 columns, combining marks and
// zero-width characters 0, everything else 1 (control characters too).
// Ambiguous-width characters are 1, or 2 when `ambiguous_wide` is set. A
// grapheme cluster is as wide as its characters together, except that an
// emoji sequence is as wide as its first character (what follows a
// zero-width joiner and a skin-tone modifier add nothing) and at least 2
// with the emoji variation selector or as a flag. A byte that does not begin a valid
// UTF-8 sequence is a cluster of its own, one column wide.
#ifndef QUILLOX_ENGINE_UNICODE_WIDTH_H_
#define QUILLOX_ENGINE_UNICODE_WIDTH_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillox {

// One grapheme cluster found at the start of a text.
struct Utf8Cluster {
  size_t length = 0;  // bytes; at least 1 for a text that is not empty
  int32_t width = 0;  // columns
  bool valid = true;  // false for a byte that is not UTF-8
};

// The cluster at the start of [p, end). REQUIRES: p < end.
Utf8Cluster NextUtf8Cluster(const char* p, const char* end, bool ambiguous_wide);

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
