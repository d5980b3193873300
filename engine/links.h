// Links in a line of mail text: URLs, e-mail addresses and file paths, which
// a mail client can only follow when no line break falls inside them.
#ifndef QUILLOX_ENGINE_LINKS_H_
#define QUILLOX_ENGINE_LINKS_H_

#include <cstddef>
#include <string_view>

namespace quillox {

// A link's bytes in the line: [begin, end).
struct LinkSpan {
  size_t begin = 0;
  size_t end = 0;
};

// The first link of `line` that begins at byte `from` or after it, or a span
// with begin == line.size() when there is none. A link is a stretch of
// ASCII characters that may stand in a URL, begun by a character that may
// not, which is
//   - a URL: a scheme (http, https, ftp, ftps, file, news, mailto, and any
//     letters followed by "://") and what follows it, or "www." and what
//     follows;
//   - an e-mail address: a local part, "@", and a domain with a dot;
//   - a path of several segments: two or more "/" or "\" separators, or
//     one after "~", "." or a drive letter ("~/mail", "C:\tmp").
// A full stop, comma, colon, semicolon, exclamation or question mark,
// quotation mark or unbalanced closing bracket at its end belongs to the
// sentence, not to the link. In Shift_JIS text (`utf8` false) double-byte
// characters are stepped over whole, so a trail byte is never taken for
// a "\" or a letter.
LinkSpan FindLink(std::string_view line, size_t from, bool utf8);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_LINKS_H_
