// Notes on the encoding of a mail file, for the status bar: a mail that
// was read in the wrong encoding, or bytes that could not be shown.
#ifndef QUILLOX_ASSIST_MAIL_ENCODING_H_
#define QUILLOX_ASSIST_MAIL_ENCODING_H_

#include <string>
#include <string_view>
#include <vector>

#include "assist/mail_reader.h"

namespace crvl {

inline constexpr char kMailLooksUtf8Note[] =
    "メールファイルは UTF-8 のようです。Shift_JIS として読んだので文字化けしています。"
    "UTF-8 のメールは整形プログラムの文字コードを UTF-8 にしてください "
    "(QUILLOX.INI の Encoding=UTF-8)";
inline constexpr char kMailNotSjisNote[] =
    "メールファイルに Shift_JIS でないバイトがあります。その文字は \xEF\xBF\xBD で表示しています";
inline constexpr char kMailNotUtf8Note[] =
    "メールファイルに UTF-8 でないバイトがあります。その文字は \xEF\xBF\xBD で表示しています";

// Mail text in the encoding the formatter's setting names (`utf8`: UTF-8,
// else Shift_JIS), as UTF-8 for windows, the clipboard and the page; bytes
// not of the encoding become U+FFFD.
std::string MailTextToUtf8(std::string_view text, bool utf8);

// Whether a mail read as Shift_JIS is valid UTF-8 with multi-byte
// characters throughout its first 64 KiB: Shift_JIS Japanese almost never
// is, UTF-8 Japanese always.
bool MailLooksLikeUtf8(const MailParts& parts);

// The note for the status bar (UTF-8), empty when there is none: a mail
// read as Shift_JIS (`utf8` false) that looks like UTF-8, or one whose
// conversion met bytes of neither (`damaged`).
std::string MailEncodingNote(bool utf8, bool looks_utf8, bool damaged);

// The lines in UTF-8 (MailTextToUtf8 of each), converted in blocks of many
// lines: a converter is set up per block, not per line. Each input line is
// let go as soon as its block is done. `damaged` is set when some bytes
// were not of the encoding (and became U+FFFD).
std::vector<std::string> MailLinesToUtf8(std::vector<std::string>& lines, bool utf8, bool* damaged);

// Whether MailTextToUtf8(text, utf8) meets bytes not of the encoding.
bool IsDamaged(const std::string& text, bool utf8);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MAIL_ENCODING_H_
