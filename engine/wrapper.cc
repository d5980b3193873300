#include "engine/wrapper.h"

#include <algorithm>

#include "base/dbcs.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/unicode_width.h"
#include "engine/wrap_fill.h"

namespace quillox {

void AppendRepeated(std::string& out, std::string_view text, int64_t n) {
  if (n <= 0 || text.empty()) return;
  const int64_t most = static_cast<int64_t>(kMaxRepeatedBytes / text.size());
  if (n > most) n = most;
  if (text.size() == 1) {
    out.append(static_cast<size_t>(n), text[0]);
    return;
  }
  out.reserve(out.size() + static_cast<size_t>(n) * text.size());
  for (int64_t i = 0; i < n; ++i) out.append(text);
}

std::string RepeatText(std::string_view text, int64_t n) {
  std::string out;
  AppendRepeated(out, text, n);
  return out;
}

namespace {

constexpr char kFullWidthSpace[] = "\x81\x40";

int64_t TabBlanks(int64_t col, int32_t tabs) {
  if (tabs < 1) return 1;
  return tabs - col % tabs;
}

bool IsFullWidthSpace(std::string_view token) {
  return token.size() == 2 && token[0] == kFullWidthSpace[0] && token[1] == kFullWidthSpace[1];
}

// The output line being filled. Tokens are views into lineBuf and mostly
// follow one another there, so the line is kept as owned bytes (the prefix,
// expanded blanks, tokens from elsewhere) followed by one stretch of lineBuf
// that grows without copying while the tokens placed are adjacent.
class OutputLine {
 public:
  explicit OutputLine(std::string& storage) : head_(storage) {}

  void Reset(std::string_view prefix, int64_t /*width: its bytes*/) {
    // Most lines have no prefix: clearing is inline, assigning a call.
    if (prefix.empty()) {
      head_.clear();
    } else {
      head_.assign(prefix);
    }
    run_ = {};
  }
  int64_t Width() const { return TextWidth(head_) + TextWidth(run_); }
  size_t Bytes() const { return head_.size() + run_.size(); }

  // Appends bytes that live in lineBuf for the rest of the call.
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    if (!run_.empty()) {
      if (run_.data() + run_.size() == bytes.data()) {
        run_ = std::string_view(run_.data(), run_.size() + bytes.size());
        return;
      }
      head_.append(run_);
    }
    run_ = bytes;
  }

  // Appends `token` as ExpandBlank gives it for the column at the end of
  // the line.
  void AppendExpanded(std::string_view token, int32_t tabs) {
    if (token.size() == 1 && token[0] == '\t') {
      const int64_t blanks = TabBlanks(Width(), tabs);
      Own();
      AppendRepeated(head_, " ", blanks);
    } else if (IsFullWidthSpace(token)) {
      Own();
      head_.append("  ");
    } else {
      Append(token);
    }
  }

  // Writes the line without its trailing blanks and tabs, ended by CR LF;
  // returns the width written.
  int64_t WriteTrimmed(TextWriter& out) const {
    std::string_view run = internal::WithoutTrailingBlanks(run_);
    std::string_view head = head_;
    if (run.empty()) head = internal::WithoutTrailingBlanks(head);
    if (!head.empty()) out.Write(head);
    out.Write(run);
    out.EndLine();
    return TextWidth(head) + TextWidth(run);
  }

 private:
  void Own() {
    if (run_.empty()) return;
    head_.append(run_);
    run_ = {};
  }

  std::string& head_;
  std::string_view run_;
};

// The number of bytes from `p` that form whole plain tokens (see
// WrapScratch) fitting in `room` columns. Widths: a double-byte character
// is two columns, a byte one.
// REQUIRES: `p` points into a zero-terminated line that is followed by one
// more readable byte (lineBuf is a std::string whose last byte is the zero,
// and a std::string always has a terminator after its bytes), so that the
// pair at the zero byte can be looked up.
[[gnu::always_inline]] inline size_t PlainStretch(const WrapScratch& t, const char* p, int64_t room) {
  const auto pair_at = [](const char* q) {
    return static_cast<unsigned>(static_cast<unsigned char>(q[0])) << 8 |
           static_cast<unsigned char>(q[1]);
  };
  const char* q = p;
  for (;;) {
    // Runs of kana and kanji are long; a pair that is not plain (or a byte
    // that is no lead byte) ends this loop.
    while (room >= 2 && t.plain_pair[pair_at(q)]) {
      q += 2;
      room -= 2;
    }
    switch (t.kind[static_cast<unsigned char>(*q)]) {
      case WrapScratch::kPlainByte:
        do {
          if (room < 1) return q - p;
          q += 1;
          room -= 1;
        } while (t.kind[static_cast<unsigned char>(*q)] == WrapScratch::kPlainByte);
        break;
      case WrapScratch::kWordStart: {
        const char* w = q + 1;
        while (internal::IsWordByte(static_cast<unsigned char>(*w))) ++w;
        const std::string_view word(q, static_cast<size_t>(w - q));
        if (room < TextWidth(word) || t.end.Contains(word)) return q - p;
        room -= TextWidth(word);
        q = w;
        break;
      }
      case WrapScratch::kPlainPair:  // no room, or a pair that is not plain
      case WrapScratch::kStop:
        return q - p;
    }
  }
}

// A Shift_JIS token: as many columns wide as it has bytes.
struct ShiftJisToken {
  std::string_view text;
  int64_t Width() const { return TextWidth(text); }
  void Extend(const ShiftJisToken& next) {
    text = text.empty() ? next.text : std::string_view(text.data(), text.size() + next.text.size());
  }
};

// The Shift_JIS side of the fill loop (see engine/wrap_fill.h).
class ShiftJisText {
 public:
  using Token = ShiftJisToken;
  static constexpr bool kWidthIsBytes = true;
  class Line : public OutputLine {
   public:
    using OutputLine::OutputLine;
    void Append(const Token& t) { OutputLine::Append(t.text); }
    void AppendExpanded(const Token& t, int32_t tabs) { OutputLine::AppendExpanded(t.text, tabs); }
  };

  ShiftJisText(const WrapScratch& t, const char* buf) : t_(t), buf_(buf) {}

  Token Read(size_t& pos) const { return {ReadToken(buf_, pos)}; }
  static int64_t PrefixWidth(std::string_view prefix) { return TextWidth(prefix); }
  bool MustNotEnd(const Token& tok) const { return t_.end.Contains(tok.text); }
  bool MustNotBegin(const Token& tok) const { return t_.head.Contains(tok.text); }
  Token ReadLink(size_t begin, size_t end, size_t& pos) const {
    pos = end + 1;
    return {std::string_view(buf_ + begin, end - begin)};
  }
  // Asked at each break with CleanBreaks: one test of the size first.
  static bool IsBlank(const Token& tok) {
    const std::string_view t = tok.text;
    if (t.size() == 1) return t[0] == ' ' || t[0] == '\t';
    return IsFullWidthSpace(t);
  }
  void TakeStretch(Line& line, size_t& pos, int64_t room) const {
    const size_t taken = PlainStretch(t_, buf_ + pos - 1, room);
    if (taken > 0) {
      line.Append(Token{std::string_view(buf_ + pos - 1, taken)});
      pos += taken;
    }
  }
  // A plain token is as many columns wide as it has bytes, so the stretch
  // that ends before `stop` is the one that fits in as many columns.
  void TakeStretchBefore(Line& line, size_t& pos, int64_t room, size_t stop) const {
    const int64_t before = static_cast<int64_t>(std::min<size_t>(stop - (pos - 1), INT64_MAX));
    TakeStretch(line, pos, std::min(room, before));
  }

 private:
  const WrapScratch& t_;
  const char* buf_;
};

}  // namespace

std::string ExpandBlank(int64_t col, std::string_view token, int32_t tabs) {
  std::string out;
  if (token.size() == 1 && token[0] == '\t') {
    AppendRepeated(out, " ", TabBlanks(col, tabs));
  } else if (token == kFullWidthSpace) {
    out = "  ";
  } else {
    out = token;
  }
  return out;
}

int64_t DisplayWidth(const Engine& e, std::string_view text) {
  return e.utf8 ? Utf8TextWidth(text, e.ambiguousWide) : TextWidth(text);
}

void BuildFirstPrefix(Engine& e, const PostRunState& s, std::string& first) {
  const iniT& ini = e.curIni;
  first.clear();
  if (s.level != 0) AppendRepeated(first, " ", int64_t{s.level} * ini.inds);
  if (s.quoteDepth != 0 && s.numPending) {
    ReportMessage(e, texts::kQuoteAndNumber, e.jobName, s.inLine, s.outLine);
  } else if (s.quoteDepth != 0) {
    AppendRepeated(first, ini.refs, s.quoteDepth);
  } else if (s.numPending) {
    first += PadLeft(NumToText(s.numStack[s.level]), 2);
    first += ". ";
  }
}

namespace {

// Three wrappers: one for jobs with neither CleanBreaks nor KeepUrls, one
// for KeepUrls alone, and one for CleanBreaks that looks up KeepUrls. For
// Shift_JIS text a fill loop that looks up CleanBreaks at its breaks runs
// slower on every line than one that knows it, and the look for links
// around the loop costs a job without KeepUrls on every line. (A fourth
// wrapper for both options measured slower than the third.)
template <bool kClean, internal::KeepUrlsIn kUrls>
void WrapLineOf(Engine& e, PostRunState& s) {
  WrapScratch& t = e.wrap;
  const iniT& ini = e.curIni;
  // The lists are compared with the settings for every line (two calls of
  // memcmp); an empty line is written before either is looked at, and half
  // the lines of a text are empty.
  if (e.lineBuf[0] != '\0') {
    if (t.head.text() != ini.rs) t.head.Assign(ini.rs);
    if (t.end.text() != ini.re) {
      t.end.Assign(ini.re);
      t.UpdatePlain();
    }
  }
  constexpr internal::CleanBreaksIn clean = kClean ? internal::kCleanOn : internal::kCleanOff;
  internal::FillLines<clean, kUrls, ShiftJisText>(e, s, t, e.lineBuf.c_str());
}

}  // namespace

namespace internal {
void WrapLinePlain(Engine& e, PostRunState& s) { WrapLineOf<false, kUrlsOff>(e, s); }
void WrapLineKeepUrls(Engine& e, PostRunState& s) { WrapLineOf<false, kUrlsOn>(e, s); }
void WrapLineCleanBreaks(Engine& e, PostRunState& s) { WrapLineOf<true, kUrlsFromJob>(e, s); }
}  // namespace internal

}  // namespace quillox
