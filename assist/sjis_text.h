// Mail text (Shift_JIS, or UTF-8 when the formatter is set to it) shown in
// windows, put on the clipboard and written into the page, all of which
// speak UTF-8.
#ifndef QUILLOX_ASSIST_SJIS_TEXT_H_
#define QUILLOX_ASSIST_SJIS_TEXT_H_

#include <string>
#include <string_view>

namespace crvl {

// The UTF-8 form of Shift_JIS (code page 932) text. A byte or byte pair
// that code page 932 does not define becomes U+FFFD, so a damaged mail
// still shows everything else, and no damage passes for other text.
std::string SjisToUtf8Lossy(std::string_view sjis);

// UTF-8 text checked: every byte sequence that is not UTF-8 becomes U+FFFD,
// so damage shows as damage and nothing else changes.
std::string Utf8Lossy(std::string_view text);

// Mail text in the encoding the formatter's setting names (`utf8`: UTF-8,
// else Shift_JIS), as UTF-8 for windows, the clipboard and the page.
std::string MailTextToUtf8(std::string_view text, bool utf8);

// Whether `c` begins a double-byte character in code page 932.
bool IsSjisLeadByte(unsigned char c);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_SJIS_TEXT_H_
