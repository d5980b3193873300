#include "testing/reference_wrapper.h"

#include <cstdint>

#include "engine/message_texts.h"
#include "engine/messages.h"

namespace quillox::testing {
namespace {

// --- Text operations, each written from its definition -------------------

bool IsLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsDigit(unsigned char b) { return b >= 0x30 && b <= 0x39; }
bool IsCapital(unsigned char b) { return b >= 0x41 && b <= 0x5A; }
bool IsSmall(unsigned char b) { return b >= 0x61 && b <= 0x7A; }
bool IsTrimBlank(unsigned char b) { return b == 0x20 || b == 0x09; }

int Length(const std::string& s) { return static_cast<int>(s.size()); }

// The byte at the 1-based position `pos`.
unsigned char At(const std::string& s, int pos) { return static_cast<unsigned char>(s[pos - 1]); }

void NextCharPos(const std::string& s, int& pos) {
  if (pos > Length(s)) return;
  if (pos == Length(s)) {
    pos = Length(s) + 1;
    return;
  }
  pos += IsLead(At(s, pos)) ? 2 : 1;
}

int CharPos(const std::string& needle, const std::string& haystack) {
  int p = 1;
  while (p <= Length(haystack) - Length(needle) + 1) {
    if (haystack.substr(p - 1, needle.size()) == needle) return p;
    NextCharPos(haystack, p);
  }
  return 0;
}

std::string TrimLeftBlanks(const std::string& s) {
  int p = 1;
  while (p <= Length(s) && IsTrimBlank(At(s, p))) ++p;
  return s.substr(p - 1);
}

std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && IsTrimBlank(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::string TrimBlanks(const std::string& s) { return TrimRightBlanks(TrimLeftBlanks(s)); }

std::string PadLeft(const std::string& s, int64_t width) {
  std::string t = TrimBlanks(s);
  while (Length(t) < width) t = " " + t;
  return t;
}

std::string RepeatText(const std::string& text, int64_t n) {
  std::string out;
  for (int64_t i = 0; i < n; ++i) out += text;
  return out;
}

const std::string kFullWidthSpace = "\x81\x40";

std::string ExpandBlank(int64_t col, const std::string& tok, int32_t tabs) {
  if (tok == kFullWidthSpace) return "  ";
  if (tok == "\t") {
    // A tab stop distance below 1 has no stops to reach: the tab is one
    // blank.
    if (tabs < 1) return " ";
    std::string blanks;
    do {
      blanks += ' ';
    } while ((col + Length(blanks)) % tabs != 0);
    return blanks;
  }
  return tok;
}

const std::string kEndMarker(1, '\0');

bool IsEndMarker(const std::string& tok) { return tok == kEndMarker; }

}  // namespace

// --- Token reader ---------------------------------------------------------

std::string ReferenceLineBuffer(std::string_view line) {
  std::string buf(line);
  buf += '\0';
  return buf;
}

std::string ReferenceReadToken(const std::string& buf, int& pos) {
  const unsigned char b = At(buf, pos);
  std::string token;

  if (IsLead(b)) {
    // A lead byte and its second byte; alone when the line ends after it.
    token += static_cast<char>(b);
    if (At(buf, pos + 1) != 0) token += static_cast<char>(At(buf, pos + 1));
  } else if (IsDigit(b) || IsCapital(b) || IsSmall(b)) {
    // A word: digits and letters, with commas and full stops after the first
    // byte.
    token += static_cast<char>(b);
    for (int p = pos + 1;; ++p) {
      const unsigned char c = At(buf, p);
      if (!(IsDigit(c) || IsCapital(c) || IsSmall(c) || c == 0x2C || c == 0x2E)) break;
      token += static_cast<char>(c);
    }
  } else if (b == 0x40) {
    // A directive: its name, then its argument list if a "(" follows.
    token += static_cast<char>(b);
    int p = pos + 1;
    while (At(buf, p) != 0x20 && At(buf, p) != 0x28 && !IsLead(At(buf, p)) && At(buf, p) != 0) {
      token += static_cast<char>(At(buf, p));
      ++p;
    }
    if (At(buf, p) == 0x28) {
      bool in_quotes = false;
      while (At(buf, p) != 0) {
        const unsigned char c = At(buf, p);
        token += static_cast<char>(c);
        ++p;
        if (in_quotes) {
          // Everything up to the next double quote belongs to the quoted
          // section; that quote itself is then an ordinary byte of the list.
          if (c == 0x22) in_quotes = false;
        } else if (c == 0x22) {
          in_quotes = true;
        } else if (c == 0x29) {
          break;
        }
      }
    }
  } else if (b == 0) {
    return kEndMarker;  // pos stays on the zero byte
  } else {
    token += static_cast<char>(b);
  }
  pos += Length(token);
  return token;
}

std::vector<ReferenceToken> ReferenceTokens(std::string_view line) {
  const std::string buf = ReferenceLineBuffer(line);
  std::vector<ReferenceToken> tokens;
  int pos = 1;
  for (;;) {
    ReferenceToken t;
    t.text = ReferenceReadToken(buf, pos);
    t.pos_after = pos;
    tokens.push_back(t);
    if (IsEndMarker(t.text)) return tokens;
  }
}

// --- Line wrapper ---------------------------------------------------------

ReferenceWrapResult ReferenceWrapLine(const iniT& ini, const PostRunState& start,
                                      std::string_view input, std::string_view job_name,
                                      bool tag_jump) {
  ReferenceWrapResult result;
  result.state = start;
  PostRunState& s = result.state;
  const std::string buf = ReferenceLineBuffer(input);

  const auto report = [&](const char* message, int32_t out_no) {
    result.messages.push_back(FormatMessageLine(tag_jump, message, job_name, s.inLine, out_no));
  };
  // A token is prohibited when the whole token occurs in the list from a
  // character start; the end marker never is.
  const auto head_prohibited = [&ini](const std::string& tok) {
    return !IsEndMarker(tok) && CharPos(tok, ini.rs) > 0;
  };
  const auto end_prohibited = [&ini](const std::string& tok) {
    return !IsEndMarker(tok) && CharPos(tok, ini.re) > 0;
  };
  const int64_t rp = ini.rp;

  // 1. First-line prefix.
  std::string first;
  if (s.level != 0) first += RepeatText(" ", int64_t{s.level} * ini.inds);
  if (s.quoteDepth != 0 && s.numPending) {
    report(texts::kQuoteAndNumber, s.outLine);
  } else if (s.quoteDepth != 0) {
    first += RepeatText(ini.refs, s.quoteDepth);
  } else if (s.numPending) {
    first += PadLeft(std::to_string(s.numStack[s.level]), 2);
    first += ". ";
  }

  // 2.
  std::string line = first;
  std::string held;
  int pos = 1;

  // 3. Continuation prefix.
  const std::string prefix = s.numPending ? std::string(first.size(), ' ') : first;

  // 4. One output line per round.
  std::string tok;
  for (;;) {
    // 4.1
    tok = ReferenceReadToken(buf, pos);
    // 4.2 Fill.
    while (!IsEndMarker(tok) && Length(line) + Length(held) + Length(tok) <= rp) {
      if (end_prohibited(tok)) {
        held += tok;
      } else {
        const int64_t col = Length(line) + Length(held);
        line += held;
        line += ExpandBlank(col, tok, ini.tabs);
        held.clear();
      }
      tok = ReferenceReadToken(buf, pos);
    }
    if (held.empty() && head_prohibited(tok)) {
      // 4.3 Hang.
      while (head_prohibited(tok)) {
        line += ExpandBlank(Length(line), tok, ini.tabs);
        tok = ReferenceReadToken(buf, pos);
      }
    } else if (IsEndMarker(tok)) {
      // 4.4 End of the input line.
      line += held;
      held.clear();
      tok.clear();
    }
    // 4.5 Last token.
    if (At(buf, pos) == 0 && !IsEndMarker(tok)) {
      line += held;
      line += tok;
      held.clear();
      tok.clear();
    }
    // 4.6 Write.
    const std::string written = TrimRightBlanks(line);
    result.lines.push_back(written);
    ++s.outLine;
    // 4.7 Check the length.
    const int64_t length = Length(written);
    if (length >= rp + ini.rpa) {
      report(texts::kLineTooLong, s.outLine);
    } else if (!tok.empty() && length <= rp - ini.rpm) {
      report(texts::kLineTooShort, s.outLine);
    }
    // 4.8 Next output line.
    line = prefix + held + tok;
    held.clear();
    // 4.10
    if (At(buf, pos) == 0) break;
  }
  // 5.
  s.numPending = false;
  return result;
}

}  // namespace quillox::testing
