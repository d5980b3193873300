// The fill loop of the line wrapper, written once for both encodings.
//
// The loop knows the rules (fill while the line stays within rp, hold
// tokens that must not end a line, hang tokens that must not begin one,
// the last token never starts a line of its own, the length checks); the
// encoding says what a token is, how wide it is, how a line is built and
// how a stretch of plain tokens is taken in one step. Internal to the
// wrapper: included by engine/wrapper.cc and engine/wrapper_utf8.cc only.
//
// An encoding `Text` provides:
//   Token                   with `text` (a view into lineBuf), Width() and
//                           Extend(next) (next follows it in lineBuf);
//   Line                    built on a std::string: Reset(prefix, width),
//                           Width(), Append(token), AppendExpanded(token,
//                           tabs), WriteTrimmed(out) returning the width;
//   Read(pos)               the token at pos, moving pos past it;
//   PrefixWidth(text)       the columns of a prefix;
//   MustNotEnd/MustNotBegin the prohibited lists;
//   TakeStretch(line, pos, room)
//                           appends the plain tokens from pos that fit in
//                           room columns (those that would go the ordinary
//                           way of the fill loop, each appended as it is)
//                           and moves pos past them.
#ifndef QUILLOX_ENGINE_WRAP_FILL_H_
#define QUILLOX_ENGINE_WRAP_FILL_H_

#include <string>
#include <string_view>

#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/run_state.h"
#include "engine/wrapper.h"

namespace quillox::internal {

// Inlined into each encoding's WrapLine, so that the encoding's state
// (views of the line, the lists, flags) stays in registers.
template <class Text>
[[gnu::always_inline]] inline void FillLines(Engine& e, PostRunState& s, Text& text) {
  using Token = typename Text::Token;
  const iniT& ini = e.curIni;
  const char* buf = e.lineBuf.c_str();
  const int64_t rp = ini.rp;

  // The first line's prefix: indentation, then marks or the number.
  std::string& first = e.wrap.prefix;
  BuildFirstPrefix(e, s, first);
  const int64_t prefix_width = text.PrefixWidth(first);
  typename Text::Line line(e.wrap.line);
  line.Reset(first, prefix_width);
  // Continuation lines start under the text after a number (as many blanks
  // as the first prefix has columns); otherwise they repeat the
  // indentation and the marks.
  if (s.numPending) first.assign(static_cast<size_t>(prefix_width), ' ');
  const std::string_view prefix = first;

  // `held` and `tok` are views into lineBuf. Held tokens are always read
  // one after another, so they form one contiguous stretch.
  Token held{};
  Token tok{};
  size_t pos = 1;

  for (;;) {
    tok = text.Read(pos);
    // Fill while the line stays within rp.
    while (!IsEndMarker(tok.text) && line.Width() + held.Width() + tok.Width() <= rp) {
      if (text.MustNotEnd(tok)) {
        held.Extend(tok);
      } else {
        line.Append(held);
        held = {};
        line.AppendExpanded(tok, ini.tabs);
        // Most tokens are appended as they are: take the stretch of them
        // that fits in one step. Each goes exactly the way of this loop.
        text.TakeStretch(line, pos, rp - line.Width());
      }
      tok = text.Read(pos);
    }
    if (held.text.empty() && !IsEndMarker(tok.text) && text.MustNotBegin(tok)) {
      // Hang: head-prohibited characters stay on this line.
      do {
        line.AppendExpanded(tok, ini.tabs);
        tok = text.Read(pos);
      } while (!IsEndMarker(tok.text) && text.MustNotBegin(tok));
    } else if (IsEndMarker(tok.text)) {
      line.Append(held);
      held = {};
      tok = {};
    }
    // The last token of an input line never starts an output line of its
    // own.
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

    // The next line starts with the prefix, the held tokens and the carried
    // token, as they are (a carried tab stays a tab).
    line.Reset(prefix, prefix_width);
    line.Append(held);
    line.Append(tok);
    held = {};
  }
  s.numPending = false;
}

}  // namespace quillox::internal

#endif  // QUILLOX_ENGINE_WRAP_FILL_H_
