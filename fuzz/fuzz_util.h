// Helpers shared by the fuzz targets: reading choices from the front of the
// input, tables of interesting settings, and the checks that every run must
// pass whatever its input.
//
// A failed check prints what was wrong and aborts, which libFuzzer reports
// as a crash with the input that caused it.
#ifndef QUILLOX_FUZZ_FUZZ_UTIL_H_
#define QUILLOX_FUZZ_FUZZ_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillox::fuzz {

// Aborts with `what` and, when given, a readable dump of `text`.
[[noreturn]] void Fail(std::string_view what, std::string_view text = {});
#define FUZZ_CHECK(cond, text)                                                             \
  do {                                                                                     \
    if (!(cond))                                                                           \
      ::quillox::fuzz::Fail(__FILE__ ":" + std::to_string(__LINE__) + ": " #cond, (text)); \
  } while (0)

// Takes bytes from the front of the fuzz input; past the end every byte
// reads as 0 and every text as empty.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string_view Bytes(size_t n);
  std::string_view Rest() { return Bytes(size_ - pos_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A signed 32-bit setting chosen by one byte: below 0x80 a small value
// around the usual ones (-32 to 95), from 0x80 on one of the extremes
// (0, the int32 limits, values past the repetition cap, negatives).
int32_t ChooseNumber(uint8_t selector);

// A text setting: below 0xE0 one of `table` (Shift_JIS texts with blanks,
// tabs, full-width spaces, lone lead bytes, a zero byte, quotes); from 0xE0
// on (selector & 0x0F) raw bytes taken from `in`.
std::string ChooseText(uint8_t selector, const std::vector<std::string>& table, ByteReader& in);
const std::vector<std::string>& ReferenceTexts();
const std::vector<std::string>& HeadProhibitedTexts();
const std::vector<std::string>& EndProhibitedTexts();

// Buffer sizes of the text files: the engine's default (selector 0), or
// small ones; 1 and 2 bytes put every line end and every double-byte
// character across a buffer border.
size_t ChooseBufferSize(uint8_t selector);

// A valid trail byte of code page 932: 0x40-0x7E or 0x80-0xFC.
constexpr bool IsTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// True when every lead byte of `s`, read from its start, is followed by a
// valid trail byte: the text holds only whole double-byte characters.
bool WellFormed(std::string_view s);
// Makes `s` well formed by turning each lead byte that is not followed by a
// valid trail byte into "?". Line ends and all other bytes stay.
std::string MakeWellFormed(std::string_view s);

// The lines of a file as the engine's text reader sees them: split at LF,
// a CR before the LF removed; a last line without a line end counts.
std::vector<std::string> ReaderLines(std::string_view content);

// Checks that `content` is made of lines that each end with CR LF, and
// returns them without their ends. With `allow_cut_tail` the content may
// end in a piece of a line without its end (a copy cut by a read error),
// which is not returned.
std::vector<std::string> CheckCrLfLines(std::string_view content, bool allow_cut_tail = false);

// Checks one line of an error file: a file name of 1 to 12 bytes, the input
// line number (" " and right-aligned in 5, or "(n)" right-aligned in 7 with
// `tag_jump`), " : ", one of the engine's messages, and " output = N"
// exactly for the wrapper's messages.
void CheckMessageLine(std::string_view line, bool tag_jump);

// The bytes of a text with everything outside printable ASCII in hex.
std::string Readable(std::string_view s);

}  // namespace quillox::fuzz

#endif  // QUILLOX_FUZZ_FUZZ_UTIL_H_
