/*
 * Parses a lone separator call and lays out the one line it asks for. HandleSepCall starts from
 * defaults, lets each argument given replace one, and passes the results to WriteSeparator, which
 * measures in display columns and appends the line to outFile. Argument errors are collected, not
 * returned at the first, so one call can report several, and any of them suppresses the line.
 */
#include "engine/separator.h"

#include <string>

#include "base/dbcs.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/stru2/call_parser.h"
#include "engine/unicode_width.h"
#include "engine/wrapper.h"

namespace quillox {

namespace {

// One byte in Shift_JIS; in UTF-8 one grapheme cluster one column wide
// (half-width katakana such as ﾜ, a letter with its mark).
bool IsOneHalfWidthCharacter(const Engine& e, std::string_view text) {
  if (text.size() == 1) return true;
  if (!e.utf8 || text.empty()) return false;
  const Utf8Cluster c = NextUtf8Cluster(text.data(), text.data() + text.size(), e.ambiguousWide);
  return c.valid && c.length == text.size() && c.width == 1;
}

}  // namespace

void WriteSeparator(Engine& e, std::string_view fill, std::string_view title, char position, int32_t width,
                    PostRunState& state) {
  std::string indent;
  AppendRepeated(indent, " ", int64_t{state.level} * e.curIni.inds);
  const char pos = AsciiLower(std::string_view(&position, 1))[0];
  std::string decorated;
  if (!title.empty()) {
    // The blank goes only between title and fill: after the title for t, before it for b, on both
    // sides for c.
    if (pos == 'c' || pos == 'b') decorated += ' ';
    decorated.append(title);
    if (pos == 'c' || pos == 't') decorated += ' ';
  }
  // Room is what the fill must cover: width 30 with "Chapter 1" centred and no indentation leaves
  // 30 - 11 = 19, split 9 and 10. It can be negative, and then no fill is added.
  const int64_t room = int64_t{width} - DisplayWidth(e, decorated) - DisplayWidth(e, indent);
  const std::string_view fill_text = fill;
  std::string line = indent;
  if (pos == 't') {
    line += decorated;
    AppendRepeated(line, fill_text, room);
  } else if (pos == 'b') {
    AppendRepeated(line, fill_text, room);
    line += decorated;
  } else {
    const int64_t left = room / 2;  // rounded toward zero; the odd one goes right
    AppendRepeated(line, fill_text, left);
    line += decorated;
    AppendRepeated(line, fill_text, room - left);
  }
  e.outFile.WriteLine(line);
  // Keeps pace with outFile, because later messages quote the output line number.
  ++state.outLine;
}

void HandleSepCall(Engine& e, std::string_view token, PostRunState& state) {
  ProcString pc;
  std::string rest;
  InitProcString(pc);
  ParseCall(token, '"', pc, rest, e.utf8);
  const int32_t n = ArgCount(pc);
  const auto report = [&](const char* message) {
    ReportMessage(e, message, e.jobName, state.inLine, -1);
  };

  std::string fill = "-";
  std::string title;
  char position = 'C';
  int32_t width = e.curIni.rp;
  bool error = false;

  const std::string arg1 = GetArg(pc, 1);  // taken as written, not trimmed
  // An empty first argument passes both tests and keeps the default fill.
  if (IsOneHalfWidthCharacter(e, arg1)) {
    fill = arg1;
  } else if (!arg1.empty()) {
    report(texts::kSepArg1);
    error = true;
  }
  if (n >= 2) {
    const std::string arg2 = GetArg(pc, 2);
    std::string_view t = TrimBlanks(arg2);
    // A pair of quotes takes two characters, so a lone quote stays in the title. Trimming came
    // first, so blanks inside the quotes survive.
    if (t.size() >= 2) {
      if (t[0] == '\'') {
        t = StripQuotes(t, '\'');
      } else if (t[0] == '"') {
        t = StripQuotes(t, '"');
      }
    }
    title.assign(t);
  }
  if (n >= 3) {
    const std::string arg3 = AsciiLower(GetArg(pc, 3));
    if (arg3 == "c" || arg3 == "t" || arg3 == "b") {
      position = arg3[0];
    } else if (!arg3.empty()) {
      report(texts::kSepArg3);
      error = true;
    }
  }
  if (n >= 4) {
    const std::string arg4 = GetArg(pc, 4);
    if (!arg4.empty() && !TextToNum(arg4, width)) {
      report(texts::kSepArg4);
      error = true;
    }
  }
  if (n >= 5) {
    // Empty arguments count too, so a trailing comma after the width is enough to get here.
    report(texts::kSepTooManyArgs);
    error = true;
  }
  if (!error) WriteSeparator(e, fill, title, position, width, state);
  FreeProcString(pc);
}

}  // namespace quillox
