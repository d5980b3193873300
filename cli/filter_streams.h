// The standard streams of a filter (--post -, --pri -) kept so that the
// caller's text is never lost: the output is held back until the run has
// succeeded, and a job that is refused or fails gives its input back
// unchanged. An editor that replaces its buffer with a filter's output
// then keeps the buffer whatever went wrong.
#ifndef QUILLOX_CLI_FILTER_STREAMS_H_
#define QUILLOX_CLI_FILTER_STREAMS_H_

#include <sys/types.h>

#include <cstdio>
#include <memory>

#include "cli/spool.h"
#include "base/file_system.h"
#include "base/status.h"

namespace quillox {

class FilterStreams {
 public:
  // `in` and `out` stay open and owned by the caller. Held-back bytes
  // beyond `memory_limit` go to a temporary file.
  FilterStreams(std::FILE* in, std::FILE* out, size_t memory_limit = kSpoolMemoryLimit);
  FilterStreams(const FilterStreams&) = delete;
  FilterStreams& operator=(const FilterStreams&) = delete;

  // The run's input; what it reads is kept for GiveBack. Once only.
  std::unique_ptr<InputFile> Input();
  // The run's output; nothing of it reaches `out` before Deliver (a regular
  // file gets it at once, and loses it again in GiveBack). Once only.
  std::unique_ptr<OutputFile> Output();

  // After a run that succeeded: its output goes to `out`.
  Status Deliver();
  // After a refusal or a failed run: `out` gets the input unchanged, what
  // the run has read and then the rest. A terminal is not read to its end
  // for this (nobody's text waits there).
  Status GiveBack();

 private:
  std::FILE* in_;
  std::FILE* out_;
  // A regular file given as the input is read again from where it stood;
  // any other input is kept as it is read.
  off_t in_start_ = -1;
  // A regular file given as the output takes the output at once, and is cut
  // back to where it stood should the input have to come back; any other
  // output is held back.
  off_t out_start_ = -1;
  Spool read_;
  Spool written_;
};

// Whether the command line asks for a filter (--post - or --pri -), so
// that a command line refused as a whole still gives the input back.
bool NamesAFilter(int argc, char** argv);

}  // namespace quillox

#endif  // QUILLOX_CLI_FILTER_STREAMS_H_
