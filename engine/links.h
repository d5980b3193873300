// Links in a line of mail text: URLs, e-mail addresses and file paths, which
// a mail client can only follow when no line break falls inside them.
#ifndef QUILLOX_ENGINE_LINKS_H_
#define QUILLOX_ENGINE_LINKS_H_

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quillox {

// A link's bytes in the line: [begin, end).
struct LinkSpan {
  size_t begin = 0;
  size_t end = 0;
};

// The links of a line, as the wrapper meets them while it reads the line's
// tokens from its start: a link begins at a token that may begin one
// (MayBeginLink) where LinkLengthAt finds one longer than the token, and
// the next token begins after it. A link is a stretch of ASCII characters
// that may stand in a URL, begun by a character that may not, which is
//   - a URL: a scheme (http, https, ftp, ftps, file, mailto, and any
//     letters followed by "://") and what follows it, or "www." and what
//     follows;
//   - an e-mail address: a local part, "@", and a domain with a dot;
//   - a path of several segments: two or more "/" or "\" separators, or
//     one after "~", "." or a drive letter ("~/mail", "C:\tmp").
// A full stop, comma, colon, semicolon, exclamation or question mark,
// quotation mark or unbalanced closing bracket at its end belongs to the
// sentence, not to the link. In Shift_JIS text (`utf8` false) double-byte
// characters are whole tokens, so a trail byte is never taken for a "\",
// an "@" or a letter.
//
// Only the runs of link characters around a byte that a link needs (":",
// "@", "/", "\", the "ww" of "www.") are read token by token: the rest of
// the line is passed over sixteen bytes at a time (sixty-four on a processor
// with AVX2, where each "/", "\", "@" or "." found is told from it and the
// byte before it at once, and the walk is set up only at the first that
// needs a look), and a short run's markers are found in one look at it.
// With AVX2 the most common short runs of Shift_JIS text (a path that a
// separator begins, an address, an http URL, each as a whole or with the
// sentence's punctuation after it; words with one "/" between them) are
// told from that look without reading their tokens.
// `buf` holds the line's `length` bytes followed by a zero byte; `buf_end`
// points at the zero byte that ends the whole buffer (it is where UTF-8
// reading stops). The links go to `out`, in order.
void FindLinks(const char* buf, size_t length, const char* buf_end, bool utf8,
               bool ambiguous_wide, std::vector<LinkSpan>& out);
// The same for a line given as a view.
std::vector<LinkSpan> FindLinks(std::string_view line, bool utf8, bool ambiguous_wide = false);
// FindLinks as on a processor without AVX2, which finds the same links;
// tests compare the two.
void FindLinksWithoutAvx2(const char* buf, size_t length, const char* buf_end, bool utf8,
                          bool ambiguous_wide, std::vector<LinkSpan>& out);

// The length of the link that begins at the start of `rest` (the line from
// a token's start to its end), or 0 when none begins there.
size_t LinkLengthAt(std::string_view rest);

namespace link_bytes {
constexpr bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Byte classes: kChar may stand in a URL, an address or a path (RFC
// 3986's unreserved and reserved characters, "%", the backslash of Windows
// paths); kMarker (":", "@", "/", "\\") is a byte without which a run of
// them holds no link (but "www.").
constexpr unsigned char kChar = 1;
constexpr unsigned char kMarker = 2;
constexpr std::array<unsigned char, 256> kClass = [] {
  std::array<unsigned char, 256> classes{};
  for (const char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%\\")) {
    classes[static_cast<unsigned char>(c)] = kChar;
  }
  for (int c = 0; c < 256; ++c) {
    if (IsAlnum(static_cast<unsigned char>(c))) classes[c] = kChar;
  }
  for (const char c : std::string_view(":@/\\")) classes[static_cast<unsigned char>(c)] |= kMarker;
  return classes;
}();
}  // namespace link_bytes

// A quick test of a token and the byte after it: false when no link can
// begin at the token, so that the rules need no look. A link begins with
// "/", "\\", "~/", "./", "../" (a path), or with a word that "www." begins
// or whose run of link characters holds ":", "@", "/" or "\\".
// REQUIRES: the line goes on after the token up to a zero byte.
inline bool MayBeginLink(std::string_view token, char next) {
  const char b = token[0];
  if (b == '/' || b == '\\') return true;
  if (b == '~' || b == '.') return next == '/' || next == '.';  // ~/, ./, ../
  if (!link_bytes::IsAlnum(static_cast<unsigned char>(b))) return false;
  if (token.size() > 4 && (token[0] | 0x20) == 'w' && (token[1] | 0x20) == 'w' &&
      (token[2] | 0x20) == 'w' && token[3] == '.') {
    return true;
  }
  using link_bytes::kClass;
  if (!(kClass[static_cast<unsigned char>(next)] & link_bytes::kChar)) return false;
  // A colon counts only before a separator ("://", "C:\\"): "Note: ..."
  // is no link.
  for (const char* p = token.data() + token.size();
       kClass[static_cast<unsigned char>(*p)] & link_bytes::kChar; ++p) {
    if ((kClass[static_cast<unsigned char>(*p)] & link_bytes::kMarker) &&
        (*p != ':' || p[1] == '/' || p[1] == '\\')) {
      return true;
    }
  }
  return false;
}

}  // namespace quillox

#endif  // QUILLOX_ENGINE_LINKS_H_
