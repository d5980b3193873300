// The line wrapper for UTF-8 text: the same rules as for Shift_JIS, with
// widths in display columns. Tokens carry their widths, so a width is
// computed once per token.
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/stru2/dbcs.h"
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

}  // namespace

void WrapLineUtf8(Engine& e, PostRunState& s) {
  const iniT& ini = e.curIni;
  WrapScratch& t = e.wrap;
  if (t.head8.text() != ini.rs) t.head8.Assign(ini.rs);
  if (t.end8.text() != ini.re) t.end8.Assign(ini.re);
  const bool wide = e.ambiguousWide;
  const char* buf = e.lineBuf.c_str();
  const char* end = LineEnd(e);
  const int64_t rp = ini.rp;

  std::string& first = t.prefix;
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
  const int64_t first_width = Utf8TextWidth(first, wide);
  Utf8Line line(t.line);
  line.Reset(first, first_width);
  // Continuation lines start under the text after a number.
  if (s.numPending) first.assign(static_cast<size_t>(first_width), ' ');
  const std::string_view prefix = first;

  Token held;
  Token tok;
  size_t pos = 1;
  const auto read = [&] { tok.text = ReadTokenUtf8(buf, end, pos, wide, tok.width); };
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

    line.Reset(prefix, Utf8TextWidth(prefix, wide));
    line.Append(held);
    line.Append(tok);
    held = {};
  }
  s.numPending = false;
}

}  // namespace quillox
