#include "base/utf8.h"

namespace quillox {

bool IsValidUtf8(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Eight ASCII bytes at a time, then the common three-byte sequences
    // (kana, kanji) without decoding them.
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b >= 0xE0 && end - p >= 4 && DecodeCommonThreeByte(p) != 0) {
      p += 3;
      // Kana and kanji come in runs.
      while (end - p >= 4 && DecodeCommonThreeByte(p) != 0) p += 3;
      continue;
    }
    if (b < 0x80) {
      if (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        if ((v & 0x8080808080808080u) == 0) {
          p += 8;
          continue;
        }
      }
      ++p;
      continue;
    }
    char32_t cp;
    const int n = DecodeUtf8(p, end, &cp);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

int64_t CountUtf8MultiByte(std::string_view text) {
  int64_t count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      continue;
    }
    char32_t cp;
    const int n = DecodeUtf8(p, end, &cp);
    if (n == 0) {
      // A lead byte whose sequence the end of the text cuts is not counted
      // against the text.
      const unsigned char b = static_cast<unsigned char>(*p);
      const int need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
      if (need > 0 && end - p < need) {
        bool continuation = true;
        for (const char* q = p + 1; q < end; ++q) {
          continuation = continuation && (static_cast<unsigned char>(*q) & 0xC0) == 0x80;
        }
        if (continuation) break;
      }
      return -1;
    }
    ++count;
    p += n;
  }
  return count;
}

std::string Utf8Lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    char32_t cp;
    const int n = DecodeUtf8(p, end, &cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++p;
    } else {
      out.append(p, static_cast<size_t>(n));
      p += n;
    }
  }
  return out;
}

}  // namespace quillox
