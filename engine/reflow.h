// Re-flowing a received mail in the pri run: the lines that the sender's
// mail client hard-wrapped at about 70 columns are joined back into one
// line per paragraph, so that the post run wraps them evenly at the reply's
// width instead of leaving every one a long and a very short line.
#ifndef QUILLOX_ENGINE_REFLOW_H_
#define QUILLOX_ENGINE_REFLOW_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillox {

// Collects the received lines of one block (consecutive lines at one
// quotation depth that are not empty) and hands on its paragraphs.
//
// Within a block, line N is joined to the line L before it when
//   - L ran to about the block's longest width: the first word of N (a
//     word of ASCII letters, or one character) would not have fit on it
//     within kSlack columns of that width; the longest width is at least
//     kMinWrapWidth (a block of short lines was not wrapped by a machine);
//   - L does not end in a full stop, question or exclamation mark more than
//     kSentenceSlack columns before that width;
//   - N is no list item (- * + ・ • ※ ■ □ ● ○ ◆ ◇ ★ ☆ ① ..., "1." "1)"
//     "(1)"), no separator (a character repeated three times or more, such
//     as ---- or ＝＝＝), not indented deeper than the paragraph's first
//     line (code, a quotation), and neither of the two is a signature
//     delimiter ("--", "-- "); nothing after a signature delimiter is
//     joined.
// Joined lines lose the blanks at the join; they meet without a blank when
// both sides are Japanese (characters beyond ASCII), else with one. When
// every line of a block begins with a blank (a "> " quotation), that blank
// goes with the marks, so that the post run starts every line of the
// paragraph alike.
class Reflower {
 public:
  using Emit = std::function<void(int32_t depth, std::string_view line)>;

  static constexpr int64_t kSlack = 3;
  static constexpr int64_t kSentenceSlack = 10;
  static constexpr int64_t kMinWrapWidth = 40;

  // `utf8`: UTF-8 text, widths in display columns (ambiguous characters
  // wide with `ambiguous_wide`); otherwise Shift_JIS, widths in bytes.
  Reflower(bool utf8, bool ambiguous_wide, Emit emit)
      : utf8_(utf8), ambiguous_wide_(ambiguous_wide), emit_(std::move(emit)) {}

  // The next received line, its quotation marks removed, at `depth`. A line
  // that is empty or `alone` (a line that stays as it is, such as a
  // directive line) ends the block before it and is handed on at once.
  void Add(int32_t depth, std::string_view line, bool alone);
  // Hands on the block still held. Call at the end of the input.
  void Flush();

 private:
  int64_t Width(std::string_view text) const;
  bool Joins(size_t l, size_t n, int64_t longest, size_t paragraph_start) const;
  std::string_view LastCharacter(std::string_view text) const;

  bool utf8_;
  bool ambiguous_wide_;
  Emit emit_;
  int32_t depth_ = 0;
  std::vector<std::string> block_;
};

}  // namespace quillox

#endif  // QUILLOX_ENGINE_REFLOW_H_
