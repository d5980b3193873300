#include "engine/wrapper.h"

#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/stru2/dbcs.h"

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

// Appends `token` to `line` as ExpandBlank gives it for the column at the
// end of `line`.
inline void AppendExpanded(std::string& line, std::string_view token, int32_t tabs) {
  if (token.size() == 1 && token[0] == '\t') {
    AppendRepeated(line, " ", TabBlanks(TextWidth(line), tabs));
  } else if (token.size() == 2 && token[0] == kFullWidthSpace[0] &&
             token[1] == kFullWidthSpace[1]) {
    line.append("  ");
  } else {
    line.append(token);
  }
}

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

void WrapLine(Engine& e, PostRunState& s) {
  const iniT& ini = e.curIni;
  WrapScratch& t = e.wrap;
  if (t.head.text() != ini.rs) t.head.Assign(ini.rs);
  if (t.end.text() != ini.re) t.end.Assign(ini.re);
  const char* buf = e.lineBuf.c_str();
  const int64_t rp = ini.rp;

  // 1. The first line's prefix: indentation, then marks or the number.
  std::string& line = t.line;
  line.clear();
  if (s.level != 0) AppendRepeated(line, " ", int64_t{s.level} * ini.inds);
  if (s.quoteDepth != 0 && s.numPending) {
    ReportMessage(e, texts::kQuoteAndNumber, e.jobName, s.inLine, s.outLine);
  } else if (s.quoteDepth != 0) {
    AppendRepeated(line, ini.refs, s.quoteDepth);
  } else if (s.numPending) {
    line += PadLeft(NumToText(s.numStack[s.level]), 2);
    line += ". ";
  }
  // 3. Continuation lines start under the text after a number; otherwise
  // they repeat the indentation and the marks.
  std::string& prefix = t.prefix;
  if (s.numPending) {
    prefix.assign(line.size(), ' ');
  } else {
    prefix.assign(line);
  }

  // `held` and `tok` are views into lineBuf. Held tokens are always read
  // one after another, so they form one contiguous stretch.
  std::string_view held;
  std::string_view tok;
  size_t pos = 1;
  const auto hold = [&held](std::string_view token) {
    held = held.empty() ? token : std::string_view(held.data(), held.size() + token.size());
  };

  for (;;) {
    tok = ReadToken(buf, pos);
    // Fill while the line stays within rp.
    while (!IsEndMarker(tok) &&
           TextWidth(line) + TextWidth(held) + TextWidth(tok) <= rp) {
      if (t.end.Contains(tok)) {
        hold(tok);
      } else {
        line.append(held);
        held = {};
        AppendExpanded(line, tok, ini.tabs);
      }
      tok = ReadToken(buf, pos);
    }
    if (held.empty() && !IsEndMarker(tok) && t.head.Contains(tok)) {
      // Hang: head-prohibited characters stay on this line.
      do {
        AppendExpanded(line, tok, ini.tabs);
        tok = ReadToken(buf, pos);
      } while (!IsEndMarker(tok) && t.head.Contains(tok));
    } else if (IsEndMarker(tok)) {
      line.append(held);
      held = {};
      tok = {};
    }
    // The last token of an input line never starts an output line of its
    // own.
    if (AtEndMarker(buf, pos) && !IsEndMarker(tok)) {
      line.append(held);
      line.append(tok);
      held = {};
      tok = {};
    }

    const std::string_view written = TrimRightBlanks(line);
    e.outFile.WriteLine(written);
    ++s.outLine;
    const int64_t width = TextWidth(written);
    if (width >= rp + ini.rpa) {
      ReportMessage(e, texts::kLineTooLong, e.jobName, s.inLine, s.outLine);
    } else if (!tok.empty() && width <= rp - ini.rpm) {
      ReportMessage(e, texts::kLineTooShort, e.jobName, s.inLine, s.outLine);
    }
    PumpMessages(e);
    if (AtEndMarker(buf, pos)) break;

    // The next line starts with the prefix, the held tokens and the carried
    // token, as they are (a carried tab stays a tab).
    line.assign(prefix);
    line.append(held);
    line.append(tok);
    held = {};
  }
  s.numPending = false;
}

}  // namespace quillox
