// UTF-8 text at the byte level: decoding one character, checking a text,
// and showing damaged text without losing the rest. No Unicode data is
// needed here; widths and clusters are the engine's.
#ifndef QUILLOX_BASE_UTF8_H_
#define QUILLOX_BASE_UTF8_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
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

// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// The number of characters (code points) of more than one byte in `text`,
// or -1 when it is not valid UTF-8. A sequence cut by the end of `text` is
// ignored, so that a cut prefix of a longer text can be judged.
int64_t CountUtf8MultiByte(std::string_view text);

// `text` with every byte that does not belong to a valid UTF-8 sequence
// replaced by U+FFFD, so damage shows as damage and nothing else changes.
std::string Utf8Lossy(std::string_view text);

}  // namespace quillox

#endif  // QUILLOX_BASE_UTF8_H_
