#include "engine/links.h"

#include <algorithm>
#include <array>

#include "base/dbcs.h"

namespace quillox {

namespace {

using link_bytes::IsAlnum;
using link_bytes::kClass;
constexpr unsigned char kLinkChar = link_bytes::kChar;
constexpr unsigned char kMarker = link_bytes::kMarker;

bool IsLocalPartChar(unsigned char c) {
  return IsAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Where the link in the run of link characters `run` begins, or npos.
size_t LinkStart(std::string_view run) {
  static constexpr std::string_view kSchemes[] = {
      "http:", "https:", "ftp:", "ftps:", "file:", "mailto:", "www."};
  for (const std::string_view scheme : kSchemes) {
    if (StartsWithNoCase(run, scheme) && run.size() > scheme.size()) return 0;
  }
  // Any scheme written with "://", also after punctuation ("URL:https://").
  const size_t sep = run.find("://");
  if (sep != std::string_view::npos && sep > 0 && sep + 3 < run.size()) {
    size_t s = sep;
    while (s > 0 && IsAlnum(static_cast<unsigned char>(run[s - 1]))) --s;
    if (s < sep) return s;
  }
  // An address: a local part from the start of the run, "@", a domain with
  // a dot that is neither its first nor its last character.
  const size_t at = run.find('@');
  if (at != std::string_view::npos && at > 0) {
    bool local = true;
    for (size_t i = 0; i < at; ++i)
      local = local && IsLocalPartChar(static_cast<unsigned char>(run[i]));
    const std::string_view domain = run.substr(at + 1);
    const size_t dot = domain.find('.');
    if (local && dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size() &&
        IsAlnum(static_cast<unsigned char>(domain[dot + 1]))) {
      return 0;
    }
  }
  // A path: two separators with something between them, or one after a
  // home, current or parent directory or a drive letter.
  size_t separators = 0;
  bool segment = false;  // a character since the last separator
  bool two_segments = false;
  for (const char c : run) {
    if (c == '/' || c == '\\') {
      ++separators;
      if (segment && separators >= 2) two_segments = true;
      segment = false;
    } else {
      segment = true;
    }
  }
  if (separators >= 2 && (two_segments || segment)) return 0;
  if (separators >= 1 && run.size() >= 3 &&
      (StartsWithNoCase(run, "~/") || StartsWithNoCase(run, "./") || StartsWithNoCase(run, "../") ||
       (IsAlnum(static_cast<unsigned char>(run[0])) && run[1] == ':' &&
        (run[2] == '\\' || run[2] == '/')))) {
    return 0;
  }
  return std::string_view::npos;
}

// The end of the link [0, end) without the punctuation of the sentence
// after it.
size_t TrimLinkEnd(std::string_view link) {
  size_t end = link.size();
  for (;;) {
    if (end == 0) return 0;
    const char c = link[end - 1];
    if (c == '.' || c == ',' || c == ':' || c == ';' || c == '!' || c == '?' || c == '\'') {
      --end;
      continue;
    }
    if (c == ')' || c == ']') {
      const char open = c == ')' ? '(' : '[';
      int depth = 0;
      for (size_t i = 0; i < end; ++i) {
        if (link[i] == open) ++depth;
        if (link[i] == c) --depth;
      }
      if (depth < 0) {
        --end;
        continue;
      }
    }
    return end;
  }
}

}  // namespace

size_t LinkLengthAt(std::string_view rest) {
  size_t end = 0;
  unsigned char seen = 0;
  while (end < rest.size() && (kClass[static_cast<unsigned char>(rest[end])] & kLinkChar)) {
    seen |= kClass[static_cast<unsigned char>(rest[end])];
    ++end;
  }
  // Only a run with a scheme's colon, an "@" or a separator, or one that
  // begins with "www.", can hold a link.
  if (!(seen & kMarker) && !StartsWithNoCase(rest, "www.")) return 0;
  const std::string_view run = rest.substr(0, end);
  return LinkStart(run) == 0 ? TrimLinkEnd(run) : 0;
}

LinkSpan FindLink(std::string_view line, size_t from, bool utf8) {
  // Where the wrapper looks: at the start of each word and each byte that
  // may begin a path, character by character (in Shift_JIS double-byte
  // characters are stepped over whole).
  const size_t n = line.size();
  bool after_word = false;
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (!utf8 && IsLeadByte(c) && i + 1 < n) {
      i += 2;
      after_word = false;
      continue;
    }
    const bool alnum = IsAlnum(c);
    if (i >= from && ((alnum && !after_word) ||
                      MayBeginPath(static_cast<char>(c), i + 1 < n ? line[i + 1] : '\0'))) {
      const size_t length = LinkLengthAt(line.substr(i));
      if (length > 0) return {i, i + length};
    }
    after_word = alnum;
    ++i;
  }
  return {n, n};
}

}  // namespace quillox
