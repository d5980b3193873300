// The line wrapper for UTF-8 text: the same rules as for Shift_JIS, with
// widths in display columns. Tokens carry their widths, so a width is
// computed once per token.
#include "base/dbcs.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/unicode_width.h"
#include "engine/wrap_fill.h"
#include "engine/wrapper.h"

namespace quillox {

namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// A token with its columns, computed once.
struct Token {
  std::string_view text;
  int64_t width = 0;
  int64_t Width() const { return width; }
  void Extend(const Token& next) {
    text = text.empty() ? next.text : std::string_view(text.data(), text.size() + next.text.size());
    width += next.width;
  }
};

// The output line being filled, with its width in columns.
class Utf8Line {
 public:
  explicit Utf8Line(std::string& storage) : text_(storage) {}

  void Reset(std::string_view prefix, int64_t width) {
    // Most lines have no prefix: clearing is inline, assigning a call.
    if (prefix.empty()) {
      text_.clear();
    } else {
      text_.assign(prefix);
    }
    width_ = width;
  }
  int64_t Width() const { return width_; }
  size_t Bytes() const { return text_.size(); }
  void Append(const Token& t) {
    if (t.text.empty()) return;  // no held token, no carried one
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
    t.plain_wide8[cp] = (pr & kAlwaysBreaks) && !(pr & (kPrepend | unicode_props::kMayJoinNext)) &&
                        (pr >> shift & unicode_props::kNarrowWidthMask) == 2 && cp != 0x3000 &&
                        !t.end8.ContainsBmp(cp);
  }
  t.plain_wide8_ready = true;
  t.plain_wide8_ambiguous = wide;
}

// Where a stretch must end besides: nowhere, or before the byte where a
// link begins (an ASCII byte at the start of a token). NoStop takes no
// register in the call.
struct NoStop {
  static constexpr bool At(const char*) { return false; }
};
struct StopAt {
  const char* stop;
  bool At(const char* q) const { return q == stop; }
};

template <class Stop>
size_t PlainStretch(const Utf8ProhibitedList& end, const std::bitset<0x10000>& plain_wide,
                    const uint8_t* blocks, const uint8_t* props, bool wide, const char* p,
                    const char* line_end, Stop stop, int64_t room, int64_t* width) {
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
      if ((pr & (kPrepend | unicode_props::kMayJoinNext)) || w > room || cp == 0x3000 ||
          end.ContainsBmp(cp) ||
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
      if (stop.At(q) || static_cast<int64_t>(word.size()) > room ||
          end.Contains(word) || !begins_cluster(w)) {
        break;
      }
      room -= static_cast<int64_t>(word.size());
      q = w;
    } else {
      ahead_length = 0;
      if (stop.At(q) || b == '\0' || b == '\t' || b == '@' || room < 1 ||
          end.ContainsBmp(b) || !begins_cluster(q + 1)) {
        break;
      }
      room -= 1;
      q += 1;
    }
  }
  *width = start_room - room;
  return static_cast<size_t>(q - p);
}

// The UTF-8 side of the fill loop (see engine/wrap_fill.h). It notes the
// bytes that are not UTF-8 as it reads the line: they come as tokens of one
// byte, or inside a directive token; everything else the reader and the
// stretch take is valid UTF-8.
class Utf8Text {
 public:
  using Token = quillox::Token;
  using Line = Utf8Line;
  static constexpr bool kWidthIsBytes = false;

  Utf8Text(const WrapScratch& t, const uint8_t* blocks, const uint8_t* props, bool wide,
           const char* buf, const char* end)
      : t_(t), blocks_(blocks), props_(props), wide_(wide), buf_(buf), end_(end) {}

  Token Read(size_t& pos) {
    Token tok;
    tok.text = ReadTokenUtf8(buf_, end_, pos, wide_, tok.width);
    const unsigned char b = static_cast<unsigned char>(tok.text[0]);
    if ((tok.text.size() == 1 && b >= 0x80) || (b == '@' && !IsValidUtf8(tok.text))) {
      bad_bytes_ = true;
    }
    return tok;
  }
  int64_t PrefixWidth(std::string_view prefix) const {
    return prefix.empty() ? 0 : Utf8TextWidth(prefix, wide_);
  }
  bool MustNotEnd(const Token& tok) const { return t_.end8.Contains(tok.text); }
  bool MustNotBegin(const Token& tok) const { return t_.head8.Contains(tok.text); }
  // A mark after the link's last character stays with it.
  Token ReadLink(size_t begin, size_t end, size_t& pos) const {
    if (static_cast<unsigned char>(buf_[end]) >= 0x80) {
      const Utf8Cluster c = NextUtf8Cluster(buf_ + end - 1, end_, wide_);
      if (c.valid) end += c.length - 1;
    }
    pos = end + 1;
    const std::string_view text(buf_ + begin, end - begin);
    return {text, Utf8TextWidth(text, wide_)};
  }
  static bool IsBlank(const Token& tok) {
    return tok.text == " " || tok.text == "\t" || tok.text == kIdeographicSpace;
  }
  void TakeStretch(Line& line, size_t& pos, int64_t room) const {
    Take(line, pos, room, NoStop{});
  }
  void TakeStretchBefore(Line& line, size_t& pos, int64_t room, size_t stop) const {
    Take(line, pos, room, StopAt{stop == SIZE_MAX ? nullptr : buf_ + stop});
  }
  bool bad_bytes() const { return bad_bytes_; }

 private:
  template <class Stop>
  void Take(Line& line, size_t& pos, int64_t room, Stop stop) const {
    int64_t width = 0;
    const size_t taken = PlainStretch(t_.end8, t_.plain_wide8, blocks_, props_, wide_,
                                             buf_ + pos - 1, end_, stop, room, &width);
    if (taken > 0) {
      line.Append(Token{std::string_view(buf_ + pos - 1, taken), width});
      pos += taken;
    }
  }

  const WrapScratch& t_;
  const uint8_t* blocks_;
  const uint8_t* props_;
  bool wide_;
  const char* buf_;
  const char* end_;
  bool bad_bytes_ = false;
};

}  // namespace

void WrapLineUtf8(Engine& e, PostRunState& s) {
  const iniT& ini = e.curIni;
  WrapScratch& t = e.wrap;
  static const uint8_t* const props = BmpProperties();
  static const uint8_t* const blocks = BmpBlockProperties();
  // An empty line is written before the lists or the table are looked at
  // (see the Shift_JIS wrapper).
  if (e.lineBuf[0] != '\0') {
    if (t.head8.text() != ini.rs) t.head8.Assign(ini.rs);
    if (t.end8.text() != ini.re) {
      t.end8.Assign(ini.re);
      t.plain_wide8_ready = false;
    }
    if (!t.plain_wide8_ready || t.plain_wide8_ambiguous != e.ambiguousWide) {
      BuildPlainWide(t, props, e.ambiguousWide);
    }
  }
  // One loop for jobs with CleanBreaks and without, looking the option up
  // at its breaks: for UTF-8 text that costs less than a second wrapper.
  const bool bad_bytes =
      internal::FillLines<internal::kCleanFromJob, internal::kUrlsFromJob, Utf8Text>(
          e, s, t, blocks, props, e.ambiguousWide, e.lineBuf.c_str(), LineEnd(e))
          .bad_bytes();
  if (!e.lineChecked) {
    e.lineChecked = true;
    if (bad_bytes) ReportMessage(e, texts::kNotUtf8, e.jobName, s.inLine, -1);
  }
}

}  // namespace quillox
