// Links in a line of mail text: URLs, e-mail addresses and file paths, which
// a mail client can only follow when no line break falls inside them.
#ifndef QUILLOX_ENGINE_LINKS_H_
#define QUILLOX_ENGINE_LINKS_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillox {

// A link's bytes in the line: [begin, end).
struct LinkSpan {
  size_t begin = 0;
  size_t end = 0;
};

// The first link of `line` that begins at byte `from` or after it, or a span
// with begin == line.size() when there is none. A link is a stretch of
// ASCII characters that may stand in a URL, begun by a character that may
// not, which is
//   - a URL: a scheme (http, https, ftp, ftps, file, mailto, and any
//     letters followed by "://") and what follows it, or "www." and what
//     follows;
//   - an e-mail address: a local part, "@", and a domain with a dot;
//   - a path of several segments: two or more "/" or "\" separators, or
//     one after "~", "." or a drive letter ("~/mail", "C:\tmp").
// A full stop, comma, colon, semicolon, exclamation or question mark,
// quotation mark or unbalanced closing bracket at its end belongs to the
// sentence, not to the link. In Shift_JIS text (`utf8` false) double-byte
// characters are stepped over whole, so a trail byte is never taken for
// a "\" or a letter.
LinkSpan FindLink(std::string_view line, size_t from, bool utf8);

// The length of the link that begins at the start of `rest` (the line from
// a token's start to its end), or 0 when none begins there.
size_t LinkLengthAt(std::string_view rest);

namespace link_bytes {
constexpr bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Byte classes: kChar may stand in a URL, an address or a path (RFC
// 3986's unreserved and reserved characters, "%", the backslash of Windows
// paths); kMarker (":", "@", "/", "\\") is a byte without which a run of
// them holds no link (but "www.").
constexpr unsigned char kChar = 1;
constexpr unsigned char kMarker = 2;
constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> classes{};
  for (const char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%\\")) {
    classes[static_cast<unsigned char>(c)] = kChar;
  }
  for (int c = 0; c < 256; ++c) {
    if (IsAlnum(static_cast<unsigned char>(c))) classes[c] = kChar;
  }
  for (const char c : std::string_view(":@/\\")) classes[static_cast<unsigned char>(c)] |= kMarker;
  return classes;
}();
}  // namespace link_bytes

// A quick test of a token and the byte after it: false when no link can
// begin at the token, so that the rules need no look. A link begins with
// "/", "\\", "~/", "./", "../" (a path), or with a word that "www." begins
// or whose run of link characters holds ":", "@", "/" or "\\".
// REQUIRES: the line goes on after the token up to a zero byte.
inline bool MayBeginLink(std::string_view token, char next) {
  const char b = token[0];
  if (b == '/' || b == '\\') return true;
  if (b == '~' || b == '.') return next == '/' || next == '.';  // ~/, ./, ../
  if (!link_bytes::IsAlnum(static_cast<unsigned char>(b))) return false;
  if (token.size() > 4 && (token[0] | 0x20) == 'w' && (token[1] | 0x20) == 'w' &&
      (token[2] | 0x20) == 'w' && token[3] == '.') {
    return true;
  }
  using link_bytes::kClass;
  if (!(kClass[static_cast<unsigned char>(next)] & link_bytes::kChar)) return false;
  // A colon counts only before a separator ("://", "C:\\"): "Note: ..."
  // is no link.
  for (const char* p = token.data() + token.size();
       kClass[static_cast<unsigned char>(*p)] & link_bytes::kChar; ++p) {
    if ((kClass[static_cast<unsigned char>(*p)] & link_bytes::kMarker) &&
        (*p != ':' || p[1] == '/' || p[1] == '\\')) {
      return true;
    }
  }
  return false;
}

// False when `line` holds no link for certain: no "/", no ":" before a
// separator, no "@" or "\\" after an ASCII letter, digit or full stop (a
// Shift_JIS trail byte may be "@" or "\\", but never after ASCII), and no
// "www.". A line it lets through is only looked at closer.
inline bool LineMayHoldLink(std::string_view line) {
  const char* begin = line.data();
  const char* end = begin + line.size();
#if defined(__SSE2__)
  // One pass, sixteen bytes at a time: only a "/", ":", "@", "\\", "w" or
  // "W" is looked at closer.
  const auto hit = [begin, end](const char* p) {
    switch (*p) {
      case '/':
        return true;
      case ':':
        return p + 1 < end && p[1] == '\\';
      case '@':
      case '\\':
        return p > begin &&
               (link_bytes::IsAlnum(static_cast<unsigned char>(p[-1])) || p[-1] == '.');
      case 'w':
      case 'W':
        return end - p >= 4 && (std::memcmp(p, "www.", 4) == 0 || std::memcmp(p, "WWW.", 4) == 0);
      default:
        return false;
    }
  };
  const char* p = begin;
  const __m128i slash = _mm_set1_epi8('/'), colon = _mm_set1_epi8(':'), at = _mm_set1_epi8('@');
  const __m128i backslash = _mm_set1_epi8('\\'), w = _mm_set1_epi8('w'), fold = _mm_set1_epi8(0x20);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, colon)),
                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, at), _mm_cmpeq_epi8(v, backslash)),
                                  _mm_cmpeq_epi8(_mm_or_si128(v, fold), w)));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(any)); mask != 0;
         mask &= mask - 1) {
      if (hit(p + __builtin_ctz(mask))) return true;
    }
  }
  for (; p < end; ++p) {
    if (hit(p)) return true;
  }
  return false;
#else
  if (std::memchr(begin, '/', line.size()) != nullptr) return true;
  const auto any_hit = [begin, end](char c, auto&& fits) {
    for (const char* p = static_cast<const char*>(std::memchr(begin, c, end - begin)); p != nullptr;
         p = static_cast<const char*>(std::memchr(p + 1, c, end - p - 1))) {
      if (fits(p)) return true;
    }
    return false;
  };
  const auto after_ascii = [begin](const char* p) {
    return p > begin && (link_bytes::IsAlnum(static_cast<unsigned char>(p[-1])) || p[-1] == '.');
  };
  if (any_hit(':', [end](const char* p) { return p + 1 < end && p[1] == '\\'; }) ||
      any_hit('@', after_ascii) || any_hit('\\', after_ascii)) {
    return true;
  }
  return line.find("www.") != std::string_view::npos || line.find("WWW.") != std::string_view::npos;
#endif
}

// Whether a path may begin at the byte `b` that `next` follows: the bytes
// of a line that a quick stretch of plain tokens must not pass over when
// links are kept whole.
inline bool MayBeginPath(char b, char next) {
  return b == '/' || b == '\\' || ((b == '~' || b == '.') && (next == '/' || next == '.'));
}

}  // namespace quillox

#endif  // QUILLOX_ENGINE_LINKS_H_
