// Shift_JIS mail text shown in windows, put on the clipboard and written
// into the page, all of which speak UTF-8.
#ifndef QUILLOX_ASSIST_SJIS_TEXT_H_
#define QUILLOX_ASSIST_SJIS_TEXT_H_

#include <string>
#include <string_view>

namespace crvl {

// The UTF-8 form of Shift_JIS (code page 932) text. A byte or byte pair
// that code page 932 does not define becomes U+FFFD, so a damaged mail
// still shows everything else, and no damage passes for other text.
std::string SjisToUtf8Lossy(std::string_view sjis);

// Whether `c` begins a double-byte character in code page 932.
bool IsSjisLeadByte(unsigned char c);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_SJIS_TEXT_H_
