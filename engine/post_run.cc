#include "engine/post_run.h"

#include <cstring>
#include <new>

#include "base/dbcs.h"
#include "base/file_names.h"
#include "engine/include.h"
#include "engine/mail_safety.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/separator.h"
#include "engine/setv.h"
#include "engine/wrapper.h"

namespace quillox {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

void StartState(Engine& e, PostRunState& state) {
  state = PostRunState();
  e.firstReport = true;
  e.runError = Status();
}

// The body of a post run, shared by both entries: every line, the check for
// an @nop left open, the lock of the report, and the closing of the three
// files. `error_name` names the error file, or is empty for a filter.
Status ProcessAndClose(Engine& e, std::string_view error_name) {
  PostRunState state;
  StartState(e, state);
  const std::string job_name = e.jobName;
  ApplyLineEnds(e);
  try {
    while (!RunFailed(e) && !e.inFile.AtEnd()) {
      ReadPhysicalLine(e, state);
      // A read error inside the line leaves only its first part: the run
      // ends without formatting it.
      if (RunFailed(e)) break;
      DispatchAnyLine(e, state);
    }
  } catch (const std::bad_alloc&) {
    // A line too long for the memory. jobName and inLine still name the
    // file and line being read (an included file's, inside an @incl).
    // Statuses name files as the file system does.
    const std::string file =
        e.jobName == job_name
            ? FilesInUse(e, /*post=*/true).input
            : e.jobDir +
                  NativeNameOf(IncludePath("", e.jobName, e.utf8), e.utf8).value_or(e.jobName);
    e.runError = Status::NoMemory(file, state.inLine);
    e.jobName = job_name;
    e.lineBuf.assign(1, '\0');
    e.lineBuf.shrink_to_fit();
  }
  if (!RunFailed(e) && state.nopMode) {
    ReportMessage(e, texts::kNopAtEnd, e.jobName, state.inLine, -1);
  }
  LockReport(e);
  const Status in = e.inFile.Close();
  if (e.runError.ok()) e.runError = in;
  // Everything buffered goes to the files first, so that a full disk is
  // known before either file takes its name.
  e.outFile.Flush();
  e.errFile.Flush();
  RunFailed(e);
  if (e.runError.ok() && e.errFile.bytes_written() == 0) {
    // A good run without messages leaves no error file, not even an
    // earlier one; should the output fail to take its name, an empty
    // error file tells of it.
    e.runError = e.outFile.Close();
    if (e.runError.ok()) {
      e.errFile.Discard();
      if (!error_name.empty()) e.fs.Remove(error_name);
    } else {
      e.errFile.Close(/*keep_after_error=*/true);
    }
    return e.runError;
  }
  // The error file first, so that a failed run always leaves one, then the
  // output, which takes its name only after a run that read and wrote all:
  // a failed run leaves the earlier output as it was.
  const Status err = e.errFile.Close(/*keep_after_error=*/true);
  if (e.runError.ok()) e.runError = err;
  if (e.runError.ok()) {
    e.runError = e.outFile.Close();
  } else {
    e.outFile.Discard();
  }
  return e.runError;
}

}  // namespace

Status PostRun(Engine& e) {
  ResetReport(e);
  const JobFiles files = FilesInUse(e, /*post=*/true);
  const std::string& input = files.input;
  const std::string& output = files.output;
  const std::string& error = files.error;
  if (Status s = OpenForRead(e, e.inFile, input); !s.ok()) return s;
  if (Status s = OpenOutputBeside(e, e.outFile, output, input); !s.ok()) {
    e.inFile.Close();
    return s;
  }
  if (Status s = OpenOutputBeside(e, e.errFile, error, input); !s.ok()) {
    e.inFile.Close();
    e.outFile.Discard();
    return s;
  }
  return ProcessAndClose(e, error);
}

Status PostRunOnFiles(Engine& e, std::unique_ptr<InputFile> input,
                      std::unique_ptr<OutputFile> output, std::unique_ptr<OutputFile> error) {
  ResetReport(e);
  e.inFile.Attach(std::move(input), e.jobName, e.textBufferSize);
  e.outFile.Attach(std::move(output), "-", e.textBufferSize);
  e.errFile.Attach(std::move(error), "-", e.textBufferSize);
  return ProcessAndClose(e, "");
}

void CopyNopLine(Engine& e, PostRunState& state) {
  e.outFile.WriteLine(std::string_view(e.lineBuf.c_str()));
  ++state.outLine;
}

DirectiveKind KindOfDirective(std::string_view l) {
  if (l == "@nop") return DirectiveKind::kNop;
  if (l == "@nc" || l == "@i+" || l == "@i-" || l == "@n" || l == "@sep" || StartsWith(l, "@~")) {
    return DirectiveKind::kSimple;
  }
  if (StartsWith(l, "@sep(")) return DirectiveKind::kSepCall;
  if (StartsWith(l, "@incn(")) return DirectiveKind::kIncn;
  if (StartsWith(l, "@incl(")) return DirectiveKind::kIncl;
  if (StartsWith(l, "@setv(")) return DirectiveKind::kSetv;
  return DirectiveKind::kNone;
}

bool IsDirectiveLine(std::string_view line, bool utf8, bool ambiguous_wide, std::string& scratch) {
  if (line.empty() || line[0] != '@') return false;
  scratch.assign(line);
  scratch.push_back('\0');
  size_t pos = 1;
  int64_t width = 0;
  const std::string_view t =
      utf8 ? ReadTokenUtf8(scratch.c_str(), scratch.data() + scratch.size() - 1, pos,
                           ambiguous_wide, width)
           : ReadToken(scratch.c_str(), pos);
  return AtEndMarker(scratch.c_str(), pos) &&
         KindOfDirective(AsciiLower(t)) != DirectiveKind::kNone;
}

namespace internal {

bool ApplySimpleDirective(Engine& e, PostRunState& s, std::string_view l) {
  if (l == "@nc") {
    s.numStack.fill(0);
  } else if (l == "@i+") {
    if (s.level < kMaxLevel) ++s.level;
  } else if (l == "@i-") {
    if (s.level > 0) {
      s.numStack[s.level] = 0;
      --s.level;
    }
  } else if (l == "@n") {
    ++s.numStack[s.level];
    s.numPending = true;
  } else if (l == "@sep") {
    WriteSeparator(e, "-", "", 'C', e.curIni.rp, s);
  } else if (StartsWith(l, "@~")) {
    int32_t depth = 0;
    s.quoteDepth = TextToNum(l.substr(2), depth) ? depth : 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace internal

namespace {

// The dispatch of both encodings, each with its own reader and wrapper.
template <bool kUtf8>
void DispatchIn(Engine& e, PostRunState& s, bool inside_include) {
  const auto wrap = [&e, &s, inside_include] {
    ApplyMailSafety<kUtf8>(e, s, !inside_include);
    if constexpr (kUtf8) {
      WrapLineUtf8(e, s);
    } else {
      WrapLine(e, s);
    }
  };
  size_t pos = 1;
  std::string_view t;
  if constexpr (kUtf8) {
    int64_t width;
    t = ReadTokenUtf8(e.lineBuf.c_str(), LineEnd(e), pos, e.ambiguousWide, width);
  } else {
    t = ReadToken(e.lineBuf.c_str(), pos);
  }
  const bool directive = t[0] == '@';
  const bool alone = AtEndMarker(e.lineBuf.c_str(), pos);
  // In an included file the @nop stretch holds back directive lines only;
  // its text lines are formatted all the same.
  if (inside_include && (!directive || !alone)) {
    wrap();
    return;
  }
  if (!directive) {
    if (s.nopMode) {
      ApplyMailSafety<kUtf8>(e, s, !inside_include);
      CopyNopLine(e, s);
    } else {
      wrap();
    }
    return;
  }
  // Only a line whose first token may be a directive needs the lowered copy.
  const std::string l = AsciiLower(t);
  if (s.nopMode && l != "@nop") {
    ApplyMailSafety<kUtf8>(e, s, !inside_include);
    CopyNopLine(e, s);
    return;
  }
  switch (alone ? KindOfDirective(l) : DirectiveKind::kNone) {
    case DirectiveKind::kNop:
      s.nopMode = !s.nopMode;
      break;
    case DirectiveKind::kSimple:
      internal::ApplySimpleDirective(e, s, l);
      break;
    case DirectiveKind::kSepCall:
      HandleSepCall(e, t, s);
      break;
    case DirectiveKind::kIncn:
      HandleIncn(e, t, s);
      break;
    case DirectiveKind::kIncl:
      if (inside_include) {
        ReportMessage(e, texts::kInclNested, e.jobName, s.inLine, -1);
      } else {
        HandleIncl(e, t, s);
      }
      break;
    case DirectiveKind::kSetv:
      HandleSetv(e, t, s);
      break;
    case DirectiveKind::kNone:
      wrap();
      break;
  }
}

}  // namespace

void DispatchLine(Engine& e, PostRunState& s, bool inside_include) {
  DispatchIn<false>(e, s, inside_include);
}

void DispatchUtf8Line(Engine& e, PostRunState& s, bool inside_include) {
  // A line that may be a directive or a copy is looked at first (an @incl
  // replaces the line in lineBuf); a text line by the wrapper as it goes.
  if (s.nopMode || e.lineBuf[0] == '@') CheckUtf8Line(e, s.inLine);
  DispatchIn<true>(e, s, inside_include);
  CheckUtf8Line(e, s.inLine);
}

}  // namespace quillox
