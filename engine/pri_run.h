// The pri run: a received mail whose lines begin with quotation marks
// becomes an input of the post run. The marks are removed from the front of
// every line and each change of quotation depth is written as an "@~N" line
// (N = depth + 1), so that a post run quotes the text one level deeper. A
// received line that the post run would take as a directive (after its
// marks are removed) gets one blank in front, so it stays text.
#ifndef QUILLOX_ENGINE_PRI_RUN_H_
#define QUILLOX_ENGINE_PRI_RUN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "engine/run_state.h"

namespace quillox {

// Runs one pri job on jobDir + jobName into jobDir + BaseName(jobName) +
// PriFileOutExt. Opens no error file and reports no message of its own.
Status PriRun(Engine& e);

// The same run on files that are already open; both are closed at the end.
Status PriRunOnFiles(Engine& e, std::unique_ptr<InputFile> input,
                     std::unique_ptr<OutputFile> output);


}  // namespace quillox

#endif  // QUILLOX_ENGINE_PRI_RUN_H_
