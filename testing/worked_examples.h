// The wrapper's worked examples, as one table that every wrapper is held
// against: the Shift_JIS one, the UTF-8 one (with ambiguous characters two
// columns wide, so that columns equal Shift_JIS bytes) and the simple
// reference of testing/reference_wrapper.h. Texts are written in UTF-8 and
// converted for the encoding under test.
#ifndef QUILLOX_TESTING_WORKED_EXAMPLES_H_
#define QUILLOX_TESTING_WORKED_EXAMPLES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_state.h"

namespace quillox::testing {

// Changes to the example settings (rp 20, rpa 3, rpm 6, rs 、。」, re 「,
// tabs 4, inds 4, refs >), named with designated initializers:
// Changes{.rp = 10, .rpm = 1}. The lists are UTF-8.
struct Changes {
  int32_t rp = 20, rpa = 3, rpm = 6;
  const char* rs = "、。」";
  const char* re = "「";
  int32_t tabs = 4, inds = 4;
};

// The settings of `c` with their lists in Shift_JIS, or left in UTF-8.
iniT ExampleIni(const Changes& c, bool utf8);

// The run state before the call; number -1 means no pending item number.
struct StateOf {
  int32_t level = 0, quote = 0, number = -1, written = 0;
};
PostRunState ExampleState(const StateOf& c, int32_t in_line);

enum class ExampleMessage { kTooLong, kTooShort, kQuoteAndNumber };
const char* ExampleMessageText(ExampleMessage m);

struct ExampleLine {
  std::string text;  // UTF-8
  size_t columns;    // its width: its length in Shift_JIS
};

struct WorkedExample {
  const char* what;
  Changes settings;
  StateOf state;
  std::string input;  // UTF-8
  std::vector<ExampleLine> out;
  std::vector<std::pair<ExampleMessage, int32_t>> messages;  // with the output line
};

// The worked examples and the edge cases of the wrapper.
const std::vector<WorkedExample>& WorkedExamples();

}  // namespace quillox::testing

#endif  // QUILLOX_TESTING_WORKED_EXAMPLES_H_
