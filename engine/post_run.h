// The post run: a file in the directive language becomes a formatted output
// file and, when something is wrong with it, an error file of message lines.
#ifndef QUILLOX_ENGINE_POST_RUN_H_
#define QUILLOX_ENGINE_POST_RUN_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "engine/run_state.h"

namespace quillox {

// Runs one post job on jobDir + jobName, writing jobDir + BaseName(jobName)
// + PostFileOutExt and the error file with ErrorFileOutExt; an error file
// that stayed empty is removed. Returns OpenFailed when a file could not be
// opened (the open operation has warned), or the input/output error that
// ended the run; every file is closed either way, and after an error the
// error file stays, so nothing claims success.
Status PostRun(Engine& e);

// The same run on files that are already open (a filter on standard input
// and output). `error` may be NullOutput(). The files are closed at the end.
Status PostRunOnFiles(Engine& e, std::unique_ptr<InputFile> input,
                      std::unique_ptr<OutputFile> output, std::unique_ptr<OutputFile> error);

// The directives that a lone first token of a line can name.
enum class DirectiveKind { kNone, kNop, kSimple, kSepCall, kIncn, kIncl, kSetv };

// The directive that the lone first token `lowered` (ASCII lower case)
// names: @nop; the simple ones @nc, @i+, @i-, @n, @sep and @~...; the
// calls @sep(, @incn(, @incl( and @setv(. kNone for any other token.
DirectiveKind KindOfDirective(std::string_view lowered);

// True when the post run would take `line` as a directive line: its first
// token, read as the run in that encoding reads it, stands alone on the line
// and names a directive. `scratch` is working space.
bool IsDirectiveLine(std::string_view line, bool utf8, bool ambiguous_wide, std::string& scratch);

// Handles the line now in lineBuf by its first token, for the main file or,
// with `inside_include`, for a file included by @incl( (where a nested
// @incl( is refused with a message).
void DispatchLine(Engine& e, PostRunState& state, bool inside_include = false);
// The same for UTF-8 text, with the report of a line that holds bytes that
// are not UTF-8.
void DispatchUtf8Line(Engine& e, PostRunState& state, bool inside_include = false);
inline void DispatchAnyLine(Engine& e, PostRunState& state, bool inside_include = false) {
  if (e.utf8) {
    DispatchUtf8Line(e, state, inside_include);
  } else {
    DispatchLine(e, state, inside_include);
  }
}

// Writes the line in lineBuf unchanged to outFile.
void CopyNopLine(Engine& e, PostRunState& state);

namespace internal {
// The effects of the simple directives. `l` is the lowered token. Returns
// false when `l` names none of them.
bool ApplySimpleDirective(Engine& e, PostRunState& state, std::string_view l);
}  // namespace internal

}  // namespace quillox

#endif  // QUILLOX_ENGINE_POST_RUN_H_
