// Notes on the encoding of a mail file, for the status bar: a mail that
// was read in the wrong encoding, or bytes that could not be shown.
#ifndef QUILLOX_ASSIST_MAIL_ENCODING_H_
#define QUILLOX_ASSIST_MAIL_ENCODING_H_

#include <string>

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

// The note on `parts` (address, title and body as read, in the encoding
// the formatter's setting names: `utf8`, else Shift_JIS), or empty when the
// mail reads as it should. In Shift_JIS a mail that is valid UTF-8 with
// multi-byte characters is taken for UTF-8.
std::string MailEncodingNote(const MailParts& parts, bool utf8);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MAIL_ENCODING_H_
