// A deliberately simple token reader and line wrapper, for comparison with
// the engine's fast ones.
//
// Everything here follows the written rules step by step: tokens are
// std::string values, positions are 1-based ints into a line buffer that
// holds the line's bytes followed by one zero byte, the prohibited lists are
// searched with a plain CharPos on every test, and nothing is cached or
// reused between calls. It is slow and meant to stay obvious; tests run it
// beside ReadToken and WrapLine over every short input of a small alphabet.
//
// Counts are taken as the whole numbers they are (an int64 level × inds, a
// tab of `tabs` blanks): the engine cuts repetitions at kMaxRepeatedBytes,
// this code does not, so comparisons keep every repetition below that.
#ifndef QUILLOX_TESTING_REFERENCE_WRAPPER_H_
#define QUILLOX_TESTING_REFERENCE_WRAPPER_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/run_state.h"

namespace quillox::testing {

// The line buffer of one physical line: the bytes of `line`, then a zero
// byte. A zero byte inside `line` ends the line for the reader, as it does
// in lineBuf.
std::string ReferenceLineBuffer(std::string_view line);

// Returns the token that starts at the 1-based `pos` of `buf` and moves
// `pos` to the byte after it; at the zero byte it returns the end marker (a
// one-byte text holding 0) and leaves `pos` alone.
// REQUIRES: `buf` comes from ReferenceLineBuffer and 1 <= pos stands at or
// before its first zero byte.
std::string ReferenceReadToken(const std::string& buf, int& pos);

// One token as the reader returned it, and the reader position after it.
struct ReferenceToken {
  std::string text;
  int pos_after = 0;
};

// Reads `line` from position 1 up to and including the end marker.
std::vector<ReferenceToken> ReferenceTokens(std::string_view line);

// What WrapLine writes for one input line.
struct ReferenceWrapResult {
  std::vector<std::string> lines;     // output lines, without line ends
  std::vector<std::string> messages;  // message lines, as in the error file
  PostRunState state;                 // the run state after the call
};

// Wraps `line` (Shift_JIS bytes without its line end) with the settings
// `ini` and the run state `state`; messages name `job_name` and take the
// form that `tag_jump` selects.
ReferenceWrapResult ReferenceWrapLine(const iniT& ini, const PostRunState& state,
                                      std::string_view line, std::string_view job_name = "TEST.MPP",
                                      bool tag_jump = false);

}  // namespace quillox::testing

#endif  // QUILLOX_TESTING_REFERENCE_WRAPPER_H_
