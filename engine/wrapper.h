// The line wrapper: one input line (a paragraph) becomes output lines.
//
// Each output line is filled with tokens while its width stays at most rp;
// a token in `re` (must not end a line) is held back and moves on with the
// next token; tokens in `rs` (must not begin a line) hang at the end of the
// line however long it gets. Tabs and full-width spaces are expanded where
// they are placed; every line gets the indentation of its level and either
// the quotation marks or, on the first line after @n, the item number.
#ifndef QUILLOX_ENGINE_WRAPPER_H_
#define QUILLOX_ENGINE_WRAPPER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run_state.h"

namespace quillox {

// Width of a text in output columns. For Shift_JIS text this is its byte
// count: a double-byte character is two columns wide on a fixed-pitch
// screen. Every length the wrapper and the separators compare goes through
// here.
inline int64_t TextWidth(std::string_view text) { return static_cast<int64_t>(text.size()); }
// The width of a text in the job's encoding: its byte count for Shift_JIS,
// its display columns for UTF-8.
int64_t DisplayWidth(const Engine& e, std::string_view text);

// No repetition makes a text longer than this. Repetition counts come from
// settings (rp, inds, tabs, quotation depth) that nothing bounds; a
// separator or an indentation of gigabytes cannot be meant and would
// exhaust memory. 64 KiB is far beyond any line of a mail.
constexpr size_t kMaxRepeatedBytes = 64 * 1024;

// `text` repeated n times (zero or less gives the empty text), at most
// kMaxRepeatedBytes long: a longer result is cut at a whole repetition.
std::string RepeatText(std::string_view text, int64_t n);
void AppendRepeated(std::string& out, std::string_view text, int64_t n);

// What `token` becomes when placed after `col` columns of an output line:
// a full-width space becomes two blanks; a tab becomes the blanks up to the
// next multiple of `tabs` (at least one; one blank when tabs is below 1);
// any other token stays as it is.
std::string ExpandBlank(int64_t col, std::string_view token, int32_t tabs);

// The prefix of a paragraph's first output line, into `first`: the
// indentation, then the quotation marks or the item number. Marks and a
// number at once are reported (and neither is written). The same for both
// encodings: only ASCII bytes and the reference string go into it.
void BuildFirstPrefix(Engine& e, const PostRunState& state, std::string& first);

namespace internal {
// The Shift_JIS wrappers for a job with neither CleanBreaks nor KeepUrls,
// with KeepUrls alone, and with CleanBreaks (KeepUrls on or off): each
// inlines its own fill loop.
void WrapLinePlain(Engine& e, PostRunState& state);
void WrapLineCleanBreaks(Engine& e, PostRunState& state);
void WrapLineKeepUrls(Engine& e, PostRunState& state);
}  // namespace internal

// Formats the line in lineBuf into outFile: Shift_JIS text, and UTF-8
// text with widths in display columns.
inline void WrapLine(Engine& e, PostRunState& state) {
  if (e.layout.CleanBreaks) {
    internal::WrapLineCleanBreaks(e, state);
  } else if (e.layout.KeepUrls) {
    internal::WrapLineKeepUrls(e, state);
  } else {
    internal::WrapLinePlain(e, state);
  }
}
void WrapLineUtf8(Engine& e, PostRunState& state);

}  // namespace quillox

#endif  // QUILLOX_ENGINE_WRAPPER_H_
