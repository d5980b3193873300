// The include directives: @incn(name) copies a file into the output as it
// is; @incl(name) formats it as if its lines stood in place of the
// directive. Names are taken relative to the main file's directory (jobDir)
// and, written in the draft's encoding, put in the file system's form.
#ifndef QUILLOX_ENGINE_INCLUDE_H_
#define QUILLOX_ENGINE_INCLUDE_H_

#include <string>
#include <string_view>

#include "engine/run_state.h"

namespace quillox {

// The include's name: the bytes of `token` between its first "(" and its
// first ")", exactly as written; empty when there is no ")".
std::string IncludeName(std::string_view token);

// The name an include opens, still in the draft's encoding: `job_dir`
// followed by the name, with every lone backslash (not the second byte of a
// double-byte character) turned into "/", so names written on Windows keep
// working. In UTF-8 text (`utf8`) every backslash is one.
std::string IncludePath(std::string_view job_dir, std::string_view name, bool utf8 = false);

void HandleIncn(Engine& e, std::string_view token, PostRunState& state);
void HandleIncl(Engine& e, std::string_view token, PostRunState& state);

// Reads the next line of an included file into lineBuf; adds 1 to inLine.
void ReadIncludeLine(Engine& e, TextReader& file, PostRunState& state);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_INCLUDE_H_
