// The line wrapper for UTF-8 text: the same rules as for Shift_JIS, with
// widths in display columns. Tokens carry their widths, so a width is
// computed once per token.
#include "base/dbcs.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/unicode_width.h"
#include "engine/wrapper.h"

namespace quillox {

namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

struct Token {
  std::string_view text;
  int64_t width = 0;
};

// The output line being filled, with its width in columns.
class Utf8Line {
 public:
  explicit Utf8Line(std::string& storage) : text_(storage) {}

  void Reset(std::string_view prefix, int64_t width) {
    text_.assign(prefix);
    width_ = width;
  }
  int64_t Width() const { return width_; }
  void Append(const Token& t) {
    text_.append(t.text);
    width_ += t.width;
  }
  // Appends `t` as ExpandBlank gives it for the column at the end of the
  // line.
  void AppendExpanded(const Token& t, int32_t tabs) {
    if (t.text.size() == 1 && t.text[0] == '\t') {
      const int64_t blanks = tabs < 1 ? 1 : tabs - width_ % tabs;
      AppendRepeated(text_, " ", blanks);
      width_ += blanks;
    } else if (t.text == kIdeographicSpace) {
      text_.append("  ");
      width_ += 2;
    } else {
      Append(t);
    }
  }
  // Writes the line without its trailing blanks and tabs (one column each),
  // ended by CR LF; returns the width written.
  int64_t WriteTrimmed(TextWriter& out) const {
    const std::string_view trimmed = TrimRightBlanks(text_);
    out.Write(trimmed);
    out.EndLine();
    return width_ - static_cast<int64_t>(text_.size() - trimmed.size());
  }

 private:
  std::string& text_;
  int64_t width_ = 0;
};

// The number of bytes from `p` that form whole tokens which filling a line
// appends as they are, with no other check than their width: characters
// that are clusters of their own, ASCII words and single ASCII bytes, none
// of them in `end`, no tab, ideographic space or directive, together at
// most `room` columns wide (their width goes to `width`). Anything else
// ends the stretch and goes the ordinary way, token by token.
void BuildPlainWide(WrapScratch& t, const uint8_t* props, bool wide) {
  using unicode_props::kAlwaysBreaks;
  using unicode_props::kPrepend;
  const int shift = wide ? unicode_props::kWideWidthShift : 0;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    const uint8_t pr = props[cp];
    t.plain_wide8[cp] = (pr & kAlwaysBreaks) && !(pr & kPrepend) &&
                        (pr >> shift & unicode_props::kNarrowWidthMask) == 2 && cp != 0x3000 &&
                        !t.end8.ContainsBmp(cp);
  }
  t.plain_wide8_ready = true;
  t.plain_wide8_ambiguous = wide;
}

size_t PlainStretch(const Utf8ProhibitedList& end, const std::bitset<0x10000>& plain_wide,
                    const uint8_t* blocks, const uint8_t* props, bool wide, const char* p,
                    const char* line_end, int64_t room, int64_t* width) {
  using unicode_props::kAlwaysBreaks;
  using unicode_props::kPrepend;
  const int shift = wide ? unicode_props::kWideWidthShift : 0;
  const char* q = p;
  const int64_t start_room = room;
  char32_t ahead = 0;    // the character at q when it has been decoded
  int ahead_length = 0;  // its length, or 0
  // Whether the character at r begins a cluster of its own after a
  // character that is no prepended mark; a character decoded here is kept
  // in `ahead` for the next round.
  const auto begins_cluster = [&](const char* r) {
    if (static_cast<unsigned char>(*r) < 0x80) return true;
    char32_t next = line_end - r >= 3 ? DecodeCommonThreeByte(r) : 0;
    int m = 3;
    if (next == 0) m = DecodeUtf8(r, line_end, &next);
    if (m == 0) return true;  // a byte that is not UTF-8 is a token of its own
    if (m == 4 || !(BmpPropertiesOf(blocks, props, next) & kAlwaysBreaks)) return false;
    ahead = next;
    ahead_length = m;
    return true;
  };
  for (;;) {
    const unsigned char b = static_cast<unsigned char>(*q);
    if (b >= 0xE0 && b < 0xF0) {
      // Runs of kana and kanji, three bytes and two columns each.
      const char* r = q;
      int64_t left = room;
      while (left >= 2 && line_end - r >= 3) {
        const char32_t c = DecodeCommonThreeByte(r);
        if (c == 0 || !plain_wide[c]) break;
        r += 3;
        left -= 2;
      }
      if (r != q) {
        ahead_length = 0;
        // The last of them is a cluster of its own only when what follows
        // begins one; otherwise it goes the ordinary way.
        if (!begins_cluster(r)) {
          room = left + 2;
          q = r - 3;
          break;
        }
        room = left;
        q = r;
        continue;
      }
    }
    if (b >= 0x80) {
      // Four bytes from q are readable: the line ends with a zero byte.
      char32_t cp = ahead;
      int n = ahead_length;
      if (n == 0) {
        cp = line_end - q >= 3 ? DecodeCommonThreeByte(q) : 0;
        n = 3;
        if (cp == 0) {
          n = DecodeUtf8(q, line_end, &cp);
          if (n == 0 || n == 4) break;
        }
      }
      ahead_length = 0;
      const uint8_t pr = BmpPropertiesOf(blocks, props, cp);
      const int w = pr >> shift & unicode_props::kNarrowWidthMask;
      if ((pr & kPrepend) || w > room || cp == 0x3000 || end.ContainsBmp(cp) ||
          !begins_cluster(q + n)) {
        break;
      }
      room -= w;
      q += n;
    } else if (internal::IsWordStart(b)) {
      ahead_length = 0;
      const char* w = q + 1;
      while (internal::IsWordByte(static_cast<unsigned char>(*w))) ++w;
      const std::string_view word(q, static_cast<size_t>(w - q));
      if (static_cast<int64_t>(word.size()) > room || end.Contains(word) || !begins_cluster(w)) {
        break;
      }
      room -= static_cast<int64_t>(word.size());
      q = w;
    } else {
      ahead_length = 0;
      if (b == '\0' || b == '\t' || b == '@' || room < 1 || end.ContainsBmp(b) ||
          !begins_cluster(q + 1)) {
        break;
      }
      room -= 1;
      q += 1;
    }
  }
  *width = start_room - room;
  return static_cast<size_t>(q - p);
}

}  // namespace

void WrapLineUtf8(Engine& e, PostRunState& s) {
  const iniT& ini = e.curIni;
  WrapScratch& t = e.wrap;
  if (t.head8.text() != ini.rs) t.head8.Assign(ini.rs);
  static const uint8_t* const props = BmpProperties();
  static const uint8_t* const blocks = BmpBlockProperties();
  if (t.end8.text() != ini.re) {
    t.end8.Assign(ini.re);
    t.plain_wide8_ready = false;
  }
  if (!t.plain_wide8_ready || t.plain_wide8_ambiguous != e.ambiguousWide) {
    BuildPlainWide(t, props, e.ambiguousWide);
  }
  const bool wide = e.ambiguousWide;
  const char* buf = e.lineBuf.c_str();
  const char* end = LineEnd(e);
  const int64_t rp = ini.rp;

  std::string& first = t.prefix;
  BuildFirstPrefix(e, s, first);
  const int64_t first_width = Utf8TextWidth(first, wide);
  Utf8Line line(t.line);
  line.Reset(first, first_width);
  // Continuation lines start under the text after a number.
  if (s.numPending) first.assign(static_cast<size_t>(first_width), ' ');
  const std::string_view prefix = first;
  const int64_t prefix_width = first_width;  // as many blanks as columns, or the same text

  Token held;
  Token tok;
  size_t pos = 1;
  // Bytes that are not UTF-8 come as tokens of one byte, or inside a
  // directive token; everything else the reader and the stretch take is
  // valid UTF-8.
  bool bad_bytes = false;
  const auto read = [&] {
    tok.text = ReadTokenUtf8(buf, end, pos, wide, tok.width);
    const unsigned char b = static_cast<unsigned char>(tok.text[0]);
    if ((tok.text.size() == 1 && b >= 0x80) || (b == '@' && !IsValidUtf8(tok.text))) {
      bad_bytes = true;
    }
  };
  const auto hold = [&held](const Token& token) {
    held.text = held.text.empty()
                    ? token.text
                    : std::string_view(held.text.data(), held.text.size() + token.text.size());
    held.width += token.width;
  };

  for (;;) {
    read();
    while (!IsEndMarker(tok.text) && line.Width() + held.width + tok.width <= rp) {
      if (t.end8.Contains(tok.text)) {
        hold(tok);
      } else {
        line.Append(held);
        held = {};
        line.AppendExpanded(tok, ini.tabs);
        // Most tokens are appended as they are: take the stretch of them
        // that fits in one step. Each goes exactly the way of this loop.
        int64_t width = 0;
        const size_t taken = PlainStretch(t.end8, t.plain_wide8, blocks, props, wide, buf + pos - 1,
                                          end, rp - line.Width(), &width);
        if (taken > 0) {
          line.Append(Token{std::string_view(buf + pos - 1, taken), width});
          pos += taken;
        }
      }
      read();
    }
    if (held.text.empty() && !IsEndMarker(tok.text) && t.head8.Contains(tok.text)) {
      do {
        line.AppendExpanded(tok, ini.tabs);
        read();
      } while (!IsEndMarker(tok.text) && t.head8.Contains(tok.text));
    } else if (IsEndMarker(tok.text)) {
      line.Append(held);
      held = {};
      tok = {};
    }
    if (AtEndMarker(buf, pos) && !IsEndMarker(tok.text)) {
      line.Append(held);
      line.Append(tok);
      held = {};
      tok = {};
    }

    const int64_t width = line.WriteTrimmed(e.outFile);
    ++s.outLine;
    if (width >= rp + ini.rpa) {
      ReportMessage(e, texts::kLineTooLong, e.jobName, s.inLine, s.outLine);
    } else if (!tok.text.empty() && width <= rp - ini.rpm) {
      ReportMessage(e, texts::kLineTooShort, e.jobName, s.inLine, s.outLine);
    }
    PumpMessages(e);
    if (AtEndMarker(buf, pos)) break;

    line.Reset(prefix, prefix_width);
    line.Append(held);
    line.Append(tok);
    held = {};
  }
  s.numPending = false;
  if (!e.lineChecked) {
    e.lineChecked = true;
    if (bad_bytes) ReportMessage(e, texts::kNotUtf8, e.jobName, s.inLine, -1);
  }
}

}  // namespace quillox
