// Line ends for the filters: the engine writes CR LF; an editor that hands
// over a buffer with LF line ends wants LF back.
#ifndef QUILLOX_CLI_LINE_ENDS_H_
#define QUILLOX_CLI_LINE_ENDS_H_

#include <memory>

#include "base/file_system.h"

namespace quillox {

// What the input's first line end was. Until one is seen, and for an input
// without any, LF: what a Linux program hands over. The first line end is
// always seen before the first output line is written, since that line is
// made from the input line it ends.
struct LineEndStyle {
  bool seen = false;
  bool lf_only = true;
};

// Passes reads through and notes the first line end in `style`.
std::unique_ptr<InputFile> WatchLineEnds(std::unique_ptr<InputFile> input,
                                         std::shared_ptr<LineEndStyle> style);

// Passes writes through; when `style` says LF, every CR LF becomes LF (a CR
// LF split between two writes too).
std::unique_ptr<OutputFile> WithLineEndsOf(std::unique_ptr<OutputFile> output,
                                           std::shared_ptr<LineEndStyle> style);

}  // namespace quillox

#endif  // QUILLOX_CLI_LINE_ENDS_H_
