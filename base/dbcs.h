// Double-byte-aware text operations on Shift_JIS (code page 932) byte strings.
//
// Every text is a byte string; lengths are bytes, positions are 1-based.
// A trail byte can be any of 0x40-0x7E or 0x80-0xFC, which includes '@',
// '[', '\\', '|' and the ASCII letters, so raw text is never searched or
// case-changed byte by byte: searches go through CharPos, which only matches
// at the start of a character.
#ifndef QUILLOX_BASE_DBCS_H_
#define QUILLOX_BASE_DBCS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillox {

// True for the lead bytes of code page 932: 0x81-0x9F and 0xE0-0xFC.
constexpr bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsLeadByte(char b) { return IsLeadByte(static_cast<unsigned char>(b)); }

// Blanks for trimming are the space 0x20 and the tab 0x09 only; the
// full-width space, CR and LF are not blanks.
constexpr bool IsBlank(char b) { return b == ' ' || b == '\t'; }

std::string_view TrimLeftBlanks(std::string_view s);
std::string_view TrimRightBlanks(std::string_view s);
std::string_view TrimBlanks(std::string_view s);

// TrimBlanks(s), with blanks put in front until it is at least `width`
// bytes long. A longer text is returned trimmed, never cut.
std::string PadLeft(std::string_view s, int32_t width);

// Moves the 1-based `pos` to the start of the next character of `s`. A lead
// byte in the last position counts as a one-byte character; a position
// beyond the end stays where it is.
void NextCharPos(std::string_view s, size_t& pos);

// 1-based position of the first occurrence of `needle` in `haystack` that
// begins on a character start, or 0. An empty needle is found at 1.
size_t CharPos(std::string_view needle, std::string_view haystack);

// The text with the ASCII letters A-Z turned to a-z (or a-z to A-Z); every
// other byte is left as it is, and so is every trail byte of a double-byte
// character. Used only where the
// system compares words and extensions without regard to ASCII case.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);

}  // namespace quillox

#endif  // QUILLOX_BASE_DBCS_H_
