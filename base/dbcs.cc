#include "base/dbcs.h"

namespace quillox {

std::string_view TrimLeftBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

std::string_view TrimRightBlanks(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

std::string_view TrimBlanks(std::string_view s) { return TrimRightBlanks(TrimLeftBlanks(s)); }

std::string PadLeft(std::string_view s, int32_t width) {
  std::string_view t = TrimBlanks(s);
  std::string out;
  if (width > 0 && t.size() < static_cast<size_t>(width)) {
    out.assign(static_cast<size_t>(width) - t.size(), ' ');
  }
  out.append(t);
  return out;
}

void NextCharPos(std::string_view s, size_t& pos) {
  if (pos > s.size()) return;
  if (pos == s.size()) {
    pos = s.size() + 1;
    return;
  }
  pos += IsLeadByte(s[pos - 1]) ? 2 : 1;
}

size_t CharPos(std::string_view needle, std::string_view haystack) {
  size_t p = 1;
  // p <= length(haystack) - length(needle) + 1, kept unsigned.
  while (p + needle.size() <= haystack.size() + 1) {
    // Compared as views: memcmp must not see the null data of an empty view.
    if (haystack.compare(p - 1, needle.size(), needle) == 0) return p;
    NextCharPos(haystack, p);
  }
  return 0;
}

namespace {

// Shifts the ASCII letters in [from, to] by `delta`, skipping the trail byte
// of every double-byte character (a trail byte may have a letter's value).
std::string ShiftAsciiLetters(std::string_view s, char from, char to, int delta) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    char& c = out[i];
    if (IsLeadByte(c)) {
      ++i;
    } else if (c >= from && c <= to) {
      c = static_cast<char>(c + delta);
    }
  }
  return out;
}

}  // namespace

std::string AsciiLower(std::string_view s) { return ShiftAsciiLetters(s, 'A', 'Z', 'a' - 'A'); }

std::string AsciiUpper(std::string_view s) { return ShiftAsciiLetters(s, 'a', 'z', 'A' - 'a'); }

}  // namespace quillox
