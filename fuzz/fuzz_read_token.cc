// ReadToken over arbitrary lines: the tokens of a line follow one another
// without a gap, cover the line up to its zero byte exactly, never step past
// that byte, and never end inside a double-byte character (a lead byte at a
// character start and the byte after it), except a lead byte that is the
// last byte of the line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/dbcs.h"
#include "engine/reader.h"
#include "fuzz/fuzz_util.h"

namespace {

// Character starts of the line read from its first byte: a lead byte and
// the byte after it are one character, whatever that byte is.
std::vector<bool> CharacterStarts(std::string_view line) {
  std::vector<bool> starts(line.size() + 1, false);
  for (size_t i = 0; i < line.size();) {
    starts[i] = true;
    i += quillox::IsLeadByte(line[i]) && i + 1 < line.size() ? 2 : 1;
  }
  starts[line.size()] = true;
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The line as lineBuf holds it: its bytes, then one zero byte. A zero
  // byte inside the data ends the line for the reader.
  std::string buf(reinterpret_cast<const char*>(data), size);
  buf.push_back('\0');
  const std::string_view line(buf.c_str());
  const std::vector<bool> starts = CharacterStarts(line);

  size_t pos = 1;
  for (size_t tokens = 0;; ++tokens) {
    FUZZ_CHECK(tokens <= line.size(), line);  // every token takes a byte
    const size_t before = pos;
    const std::string_view token = quillox::ReadToken(buf.c_str(), pos);
    FUZZ_CHECK(!token.empty(), line);
    FUZZ_CHECK(token.data() == buf.c_str() + before - 1, line);
    if (quillox::IsEndMarker(token)) {
      FUZZ_CHECK(before == line.size() + 1, line);
      FUZZ_CHECK(pos == before, line);
      // Asking again at the end gives the end marker again, in place.
      const std::string_view again = quillox::ReadToken(buf.c_str(), pos);
      FUZZ_CHECK(quillox::IsEndMarker(again) && pos == before, line);
      FUZZ_CHECK(quillox::AtEndMarker(buf.c_str(), pos), line);
      break;
    }
    FUZZ_CHECK(pos == before + token.size(), line);
    FUZZ_CHECK(pos <= line.size() + 1, line);
    FUZZ_CHECK(token.find('\0') == std::string_view::npos, line);
    FUZZ_CHECK(quillox::AtEndMarker(buf.c_str(), pos) == (pos == line.size() + 1), line);
    // A token ends on a character start, or at the end of the line.
    FUZZ_CHECK(starts[pos - 1], line);
    // The kinds of token: a double-byte character, a word, a directive, or
    // a single byte.
    const unsigned char first = static_cast<unsigned char>(token[0]);
    if (quillox::IsLeadByte(first)) {
      FUZZ_CHECK(token.size() == 2 || pos == line.size() + 1, line);
    } else if (quillox::internal::IsWordStart(first)) {
      for (const char c : token) FUZZ_CHECK(quillox::internal::IsWordByte(c), line);
      FUZZ_CHECK(pos == line.size() + 1 ||
                     !quillox::internal::IsWordByte(static_cast<unsigned char>(line[pos - 1])),
                 line);
    } else if (first != '@') {
      FUZZ_CHECK(token.size() == 1, line);
    }
  }
  return 0;
}
