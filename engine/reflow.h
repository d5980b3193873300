// Re-flowing a received mail in the pri run: the lines that the sender's
// mail client hard-wrapped at about 70 columns are joined back into one
// line per paragraph, so that the post run wraps them evenly at the reply's
// width instead of leaving every one a long and a very short line.
#ifndef QUILLOX_ENGINE_REFLOW_H_
#define QUILLOX_ENGINE_REFLOW_H_

#include <cstdint>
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
// Where the re-flowed lines go.
class ReflowSink {
 public:
  virtual void Line(int32_t depth, std::string_view line) = 0;

 protected:
  ~ReflowSink() = default;
};

class Reflower {
 public:
  static constexpr int64_t kSlack = 3;
  static constexpr int64_t kSentenceSlack = 10;
  static constexpr int64_t kMinWrapWidth = 40;

  // `utf8`: UTF-8 text, widths in display columns (ambiguous characters
  // wide with `ambiguous_wide`); otherwise Shift_JIS, widths in bytes.
  Reflower(bool utf8, bool ambiguous_wide, ReflowSink& sink)
      : utf8_(utf8), ambiguous_wide_(ambiguous_wide), sink_(sink) {}

  // The next received line, its quotation marks removed, at `depth`. A line
  // that is empty or `alone` (a line that stays as it is, such as a
  // directive line) ends the block before it and is handed on at once.
  void Add(int32_t depth, std::string_view line, bool alone);
  // Hands on the block still held. Call at the end of the input.
  void Flush();

 private:
  // What the join rules ask of a line, found once per line.
  struct Facts {
    int64_t width = 0;       // without trailing blanks
    int64_t first_word = 0;  // columns of the first word (after blanks)
    size_t indent = 0;
    size_t end = 0;  // where the text ends before trailing blanks
    bool list = false, separator = false, signature = false, tab = false;
    bool starts_wide = false;  // its first character (after blanks) is beyond ASCII
    bool ends_wide = false;    // its last character (before blanks) is
    bool full_stop = false;    // it ends in a full stop, ! or ?
  };

  std::string_view LineAt(size_t i) const;
  // Fills in the rest of `f` after Measure.
  void Look(std::string_view line, Facts& f) const;
  int64_t Width(std::string_view text) const;
  // Fills in the width, indent and end of `f`.
  void Measure(std::string_view line, Facts& f) const;
  bool Joins(const Facts& before, const Facts& next, const Facts& first, int64_t longest) const;
  std::string_view LastCharacter(std::string_view text) const;

  bool utf8_;
  bool ambiguous_wide_;
  ReflowSink& sink_;
  int32_t depth_ = 0;
  // The block: its lines one after another in text_, each ending at ends_.
  std::string text_;
  std::vector<size_t> ends_;
  std::vector<Facts> facts_;
  std::string paragraph_;
};

}  // namespace quillox

#endif  // QUILLOX_ENGINE_REFLOW_H_
