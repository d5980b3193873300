// Separator lines: a repeated fill character with an optional title at the
// left (t), right (b) or middle (c), indented like the text around it and
// filled out to a width that includes the indentation.
#ifndef QUILLOX_ENGINE_SEPARATOR_H_
#define QUILLOX_ENGINE_SEPARATOR_H_

#include <cstdint>
#include <string_view>

#include "engine/run_state.h"

namespace quillox {

// Writes one separator line to outFile. `fill` is one character one column
// wide (one byte in Shift_JIS). `position` is c, t or b in either case.
// When the room left for the fill is 0 or more the line is exactly `width`
// wide; otherwise it is the indentation and the decorated title.
void WriteSeparator(Engine& e, std::string_view fill, std::string_view title, char position, int32_t width,
                    PostRunState& state);

// Handles a lone @sep( token (as read, letters in their case): checks the
// arguments fill, title, position and width, reports each one that is
// wrong, and writes the line only when all are right.
void HandleSepCall(Engine& e, std::string_view token, PostRunState& state);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_SEPARATOR_H_
