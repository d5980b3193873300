#include "engine/include.h"

#include <optional>

#include "base/dbcs.h"
#include "base/file_names.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/post_run.h"
#include "engine/reader.h"
#include "engine/separator.h"
#include "engine/setv.h"
#include "engine/wrapper.h"

namespace quillox {

namespace {

// Records a read error of an included file as the error that ends the run.
void NoteIncludeError(Engine& e, const Status& status) {
  if (e.runError.ok() && !status.ok()) e.runError = status;
}

// Opens the file an include names: its name, written in the draft's
// encoding, in the file system's form inside the main file's directory. A
// name that has no such form names no file.
bool OpenInclude(Engine& e, TextReader& file, std::string_view name) {
  const std::optional<std::string> native = NativeNameOf(IncludePath("", name, e.utf8), e.utf8);
  return native && OpenForReadQuiet(e, file, e.jobDir + *native).ok();
}

}  // namespace

std::string IncludeName(std::string_view token) {
  const size_t open = token.find('(');
  const size_t close = token.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return std::string(token.substr(open + 1, close - open - 1));
}

std::string IncludePath(std::string_view job_dir, std::string_view name, bool utf8) {
  std::string path(job_dir);
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // No byte of a UTF-8 character has the value of the backslash.
    if (!utf8 && IsLeadByte(c) && i + 1 < name.size()) {
      path += c;
      path += name[++i];
    } else {
      path += c == '\\' ? '/' : c;
    }
  }
  return path;
}

void HandleIncn(Engine& e, std::string_view token, PostRunState& state) {
  TextReader file;
  if (!OpenInclude(e, file, IncludeName(token))) {
    ReportMessage(e, texts::kIncnMissing, e.jobName, state.inLine, -1);
    return;
  }
  // Copied byte for byte, piece by piece as the reader delivers it; the copy
  // does not pass through lineBuf, so it has no line-length limit.
  while (!RunFailed(e) && !file.AtEnd()) {
    std::string_view piece;
    while (file.NextLinePiece(&piece)) {
      e.outFile.Write(piece);
      e.outFile.Flush();
    }
    // After a read error the line has no end to copy: the run ends here.
    if (file.failed()) break;
    e.outFile.EndLine();
    ++state.outLine;
  }
  NoteIncludeError(e, file.Close());
}

void HandleIncl(Engine& e, std::string_view token, PostRunState& state) {
  const std::string name = IncludeName(token);
  TextReader file;
  if (!OpenInclude(e, file, name)) {
    ReportMessage(e, texts::kInclMissing, e.jobName, state.inLine, -1);
    return;
  }
  const std::string kept_name = e.jobName;
  const int32_t kept_line = state.inLine;
  SetJobName(e, name);
  state.inLine = 0;
  while (!RunFailed(e) && !file.AtEnd()) {
    ReadIncludeLine(e, file, state);
    // A read error inside the line leaves only its first part: the run ends
    // without formatting it.
    if (file.failed()) break;
    DispatchAnyLine(e, state, /*inside_include=*/true);
  }
  NoteIncludeError(e, file.Close());
  if (!RunFailed(e) && state.nopMode) {
    ReportMessage(e, texts::kNopAtEnd, e.jobName, state.inLine, -1);
  }
  e.jobName = kept_name;
  state.inLine = kept_line;
}

void ReadIncludeLine(Engine& e, TextReader& file, PostRunState& state) {
  if (e.utf8) {
    ReadUtf8LineInto(e, file, state.inLine);  // an included file's mark is dropped
  } else {
    ReadLineInto(e, file, state.inLine);
  }
}

}  // namespace quillox
