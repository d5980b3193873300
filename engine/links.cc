#include "engine/links.h"

#include "engine/stru2/dbcs.h"

namespace quillox {

namespace {

bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters a URL, an address or a path may hold (RFC 3986's unreserved
// and reserved characters, "%", and the backslash of Windows paths).
bool IsLinkChar(unsigned char c) {
  if (IsAlnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case ':': case '/': case '?': case '#':
    case '[': case ']': case '@': case '!': case '$': case '&': case '\'': case '(':
    case ')': case '*': case '+': case ',': case ';': case '=': case '%': case '\\':
      return true;
    default:
      return false;
  }
}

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
  static constexpr std::string_view kSchemes[] = {"http:", "https:", "ftp:", "ftps:", "file:",
                                                  "news:", "mailto:", "www."};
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
    for (size_t i = 0; i < at; ++i) local = local && IsLocalPartChar(static_cast<unsigned char>(run[i]));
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

LinkSpan FindLink(std::string_view line, size_t from, bool utf8) {
  const LinkSpan none{line.size(), line.size()};
  // From the start of the line, so that runs and (in Shift_JIS) character
  // boundaries are those of the whole line.
  size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (!utf8 && IsLeadByte(c) && i + 1 < line.size()) {
      i += 2;
      continue;
    }
    if (!IsLinkChar(c)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < line.size() && IsLinkChar(static_cast<unsigned char>(line[end]))) ++end;
    {
      // Opening brackets and quotation marks before a link are not part of
      // it: "(https://...)", "'user@example.org'".
      size_t k = i;
      while (k < end && !IsAlnum(static_cast<unsigned char>(line[k])) && line[k] != '/' &&
             line[k] != '\\' && line[k] != '~' && line[k] != '.') {
        ++k;
      }
      const std::string_view run = line.substr(k, end - k);
      const size_t start = LinkStart(run);
      if (start != std::string_view::npos) {
        const size_t length = TrimLinkEnd(run.substr(start));
        if (length > 0 && k + start >= from) return {k + start, k + start + length};
      }
    }
    i = end;
  }
  return none;
}

}  // namespace quillox
