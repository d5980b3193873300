#include "engine/separator.h"

#include <string>

#include "base/dbcs.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/stru2/call_parser.h"
#include "engine/wrapper.h"

namespace quillox {

void WriteSeparator(Engine& e, char fill, std::string_view title, char position, int32_t width,
                    PostRunState& state) {
  std::string indent;
  AppendRepeated(indent, " ", int64_t{state.level} * e.curIni.inds);
  const char pos = AsciiLower(std::string_view(&position, 1))[0];
  std::string decorated;
  if (!title.empty()) {
    if (pos == 'c' || pos == 'b') decorated += ' ';
    decorated.append(title);
    if (pos == 'c' || pos == 't') decorated += ' ';
  }
  const int64_t room = int64_t{width} - DisplayWidth(e, decorated) - DisplayWidth(e, indent);
  const std::string_view fill_text(&fill, 1);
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

  char fill = '-';
  std::string title;
  char position = 'C';
  int32_t width = e.curIni.rp;
  bool error = false;

  const std::string arg1 = GetArg(pc, 1);  // taken as written, not trimmed
  if (arg1.size() == 1) {
    fill = arg1[0];
  } else if (!arg1.empty()) {
    report(texts::kSepArg1);
    error = true;
  }
  if (n >= 2) {
    const std::string arg2 = GetArg(pc, 2);
    std::string_view t = TrimBlanks(arg2);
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
    report(texts::kSepTooManyArgs);
    error = true;
  }
  if (!error) WriteSeparator(e, fill, title, position, width, state);
  FreeProcString(pc);
}

}  // namespace quillox
