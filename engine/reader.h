// The line reader and its tokens.
//
// ReadPhysicalLine brings the next line of a file into lineBuf; ReadToken
// cuts the buffered line into tokens, one per call, from a 1-based position.
// A token is the unit the wrapper never splits: a double-byte character, an
// ASCII word (letters, digits, and inner commas and full stops), a directive
// with its argument list, or a single byte. At the end of the line the
// reader returns the end marker, a one-byte text holding a zero byte.
#ifndef QUILLOX_ENGINE_READER_H_
#define QUILLOX_ENGINE_READER_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "base/dbcs.h"
#include "engine/run_state.h"
#include "engine/unicode_width.h"

namespace quillox {

// The UTF-8 byte order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Reads the next line of `file` into e.lineBuf, followed by a zero byte, and
// adds 1 to `in_line`. REQUIRES: the file is not at its end.
void ReadLineInto(Engine& e, TextReader& file, int32_t& in_line);
// The same for UTF-8 text: a byte order mark at the start of the file is
// taken out of the line (the return value tells).
bool ReadUtf8LineInto(Engine& e, TextReader& file, int32_t& in_line);
// Either of them for the job's input; a byte order mark goes back to the
// start of the output.
inline void ReadPhysicalLine(Engine& e, PostRunState& state) {
  if (!e.utf8) {
    ReadLineInto(e, e.inFile, state.inLine);
  } else if (ReadUtf8LineInto(e, e.inFile, state.inLine)) {
    e.outFile.Write(kUtf8Bom);
  }
}
// In UTF-8 text, reports once a line that holds bytes that are not UTF-8
// (its bytes stay as they are), unless the wrapper has done so while it
// formatted the line. Called when a line has been handled.
void CheckUtf8Line(Engine& e, int32_t in_line);

inline bool IsEndMarker(std::string_view token) { return token.size() == 1 && token[0] == '\0'; }

namespace internal {
// Byte classes of words, as tables: the reader and the wrapper test them
// for every byte of ASCII text.
constexpr unsigned char kWordStart = 1;  // an ASCII letter or digit
constexpr unsigned char kWordByte = 2;   // a letter, a digit, a comma or a full stop
constexpr std::array<unsigned char, 256> kWordClass = [] {
  std::array<unsigned char, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
      classes[b] = kWordStart | kWordByte;
    } else if (b == ',' || b == '.') {
      classes[b] = kWordByte;
    }
  }
  return classes;
}();
inline bool IsWordByte(unsigned char b) { return kWordClass[b] & kWordByte; }
inline bool IsWordStart(unsigned char b) { return kWordClass[b] & kWordStart; }
}  // namespace internal

// Returns the token that starts at the 1-based `pos` of the zero-terminated
// `buf` and moves `pos` to the byte after it. At the zero byte it returns
// the end marker (a view of that byte) and leaves `pos` where it is.
// REQUIRES: pos stands at or before the zero byte that ends the line. The
// returned view points into `buf`.
inline std::string_view ReadToken(const char* buf, size_t& pos) {
  const char* start = buf + pos - 1;
  const unsigned char b = static_cast<unsigned char>(*start);
  size_t len;
  if (IsLeadByte(b)) {
    len = start[1] == '\0' ? 1 : 2;
  } else if (internal::IsWordStart(b)) {
    len = 1;
    while (internal::IsWordByte(static_cast<unsigned char>(start[len]))) ++len;
  } else if (b == '@') {
    len = 1;
    for (;;) {
      const char c = start[len];
      if (c == ' ' || c == '(' || c == '\0' || IsLeadByte(c)) break;
      ++len;
    }
    if (start[len] == '(') {
      for (;;) {
        const char c = start[len];
        if (c == '\0') break;
        if (c == '"') {
          // The quoted section is taken whole; its closing quote is then an
          // ordinary byte of the list.
          ++len;
          while (start[len] != '"' && start[len] != '\0') ++len;
          if (start[len] == '\0') break;
          ++len;
          continue;
        }
        ++len;
        if (c == ')') break;
      }
    }
  } else if (b == '\0') {
    return std::string_view(start, 1);
  } else {
    len = 1;
  }
  pos += len;
  return std::string_view(start, len);
}

// The same for UTF-8 text: a token is a grapheme cluster (a character
// with its marks, an emoji sequence), a byte that is not UTF-8, an ASCII
// word, a directive with its argument list, or one ASCII byte. A directive
// word ends before a double-width character (two columns when ambiguous
// characters are wide: what Shift_JIS holds in two bytes). A word, a
// directive or a byte that a combining mark follows takes the mark along,
// so a mark never begins a token. `width` receives the token's columns.
// `end` points at the zero byte that ends the buffer (a zero byte before it
// ends the line all the same).
std::string_view ReadTokenUtf8(const char* buf, const char* end, size_t& pos, bool ambiguous_wide,
                               int64_t& width);

// The zero byte at the end of lineBuf.
inline const char* LineEnd(const Engine& e) { return e.lineBuf.data() + e.lineBuf.size() - 1; }

// The token at `pos` of lineBuf, in Shift_JIS text.
inline std::string_view ReadToken(const Engine& e, size_t& pos) {
  return ReadToken(e.lineBuf.c_str(), pos);
}

// True when the reader stands at the zero byte that ends the line.
inline bool AtEndMarker(const char* buf, size_t pos) { return buf[pos - 1] == '\0'; }

}  // namespace quillox

#endif  // QUILLOX_ENGINE_READER_H_
