// Re-flowing a received mail in the pri run: the lines that the sender's
// mail client hard-wrapped at about 70 columns are joined back into one
// line per paragraph, so that the post run wraps them evenly at the reply's
// width instead of leaving every one a long and a very short line.
#ifndef QUILLOX_ENGINE_REFLOW_H_
#define QUILLOX_ENGINE_REFLOW_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/dbcs.h"
#include "engine/reflow_rules.h"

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
  static constexpr int64_t kSlack = 3;
  static constexpr int64_t kSentenceSlack = 10;
  static constexpr int64_t kMinWrapWidth = 40;
  // A block is held up to this many bytes; a longer one (no paragraph of a
  // mail) is handed on in parts, so that memory does not grow with it.
  static constexpr size_t kMaxHeldBytes = size_t{1} << 20;

  // A piece of the output of a block: the text of one of its lines, where
  // it goes.
  struct Piece {
    enum Kind : uint8_t {
      kLine,     // begins an output line
      kBlank,    // goes on the line, after one blank
      kNoBlank,  // goes on the line right after the piece before
    };
    std::string_view text;
    Kind kind;
  };

  // `utf8`: UTF-8 text, widths in display columns (ambiguous characters
  // wide with `ambiguous_wide`); otherwise Shift_JIS, widths in bytes.
  Reflower(bool utf8, bool ambiguous_wide) : utf8_(utf8), ambiguous_wide_(ambiguous_wide) {
    Grow(0);  // never without a place for lines
  }

  // A received line (its quotation marks removed) that is empty, holds only
  // blanks (it reads as an empty line) or is `alone` (a line that stays as
  // it is, such as a directive line) passes through: it ends the block
  // before it and is written at once. Any other line goes on the block
  // being held, or ends it and begins the next one when its depth differs
  // or the block is full:
  //
  //   if (Fits(depth, line.size()) || MakeRoom(depth, line.size())) {
  //     Add(line, EndsInText(line));
  //   } else {
  //     (write the block held, if any: Finish...() or FinishSingle())
  //     Start(depth, line.size());
  //     AddFirst(line, EndsInText(line));
  //   }
  static bool PassesThrough(std::string_view line, bool alone) {
    return line.empty() || alone || IsBlankLine(line);
  }
  // Whether a line that is not empty ends in a byte that is no blank nor
  // control character: it holds text, and no blanks trail it.
  static bool EndsInText(std::string_view line) {
    return static_cast<unsigned char>(line.back()) > ' ';
  }
  // Whether a line of `size` bytes at `depth` goes on the block held as
  // its room is: most lines.
  bool Fits(int32_t depth, size_t size) const {
    return depth == open_depth_ && size <= static_cast<size_t>(limit_ - held_end_[-1].stop) &&
           held_end_ != held_limit_;
  }
  // Whether such a line goes on the block held once it has grown: false
  // when none is held, the depth differs or the block would be full.
  bool MakeRoom(int32_t depth, size_t size) {
    if (depth != open_depth_ || used() + size > kMaxHeldBytes) return false;
    Grow(size);
    return true;
  }
  // Begins a block at `depth` whose first line has `size` bytes; none is
  // held, so that there is a place for the line.
  void Start(int32_t depth, size_t size) {
    open_depth_ = depth;
    if (size > capacity_) {
      Grow(size);
    }
  }
  bool holding() const { return held_end_ != held_.get(); }
  // The depth of the block held, until it is finished.
  int32_t depth() const { return open_depth_; }

  // Puts a line that does not pass through on the block, which has room
  // for it. The line is copied.
  // `ends_in_text`: the line's last byte is no blank nor control
  // character, which the caller has looked at (most lines).
  void Add(std::string_view line, bool ends_in_text) {
    const size_t size = line.size();
    const size_t end = ends_in_text ? size : TextEnd(line);
    // The blank of a "> " quotation is left off only when every line of the
    // block has one. A held line that begins with a blank has more after
    // it.
    const bool quoted = line[0] == ' ';
    char* const to = held_end_[-1].stop;
    quoted_blank_ = quoted_blank_ & quoted;
    if (end > longest_bytes_) longest_bytes_ = end;
    *held_end_++ = {to + size, to + end};
    // The copy comes last: the compiler cannot keep members in registers
    // across a call.
    CopyLine(to, line.data(), size);
  }
  // The same for the first line of a block begun with Start, whose facts
  // are the line's own.
  void AddFirst(std::string_view line, bool ends_in_text) {
    const size_t size = line.size();
    const size_t end = ends_in_text ? size : TextEnd(line);
    quoted_blank_ = line[0] == ' ';
    longest_bytes_ = end;
    Held* const first = held_.get();
    char* const to = text_.get();
    *first = {to + size, to + end};
    held_end_ = first + 1;
    CopyLine(to, line.data(), size);
  }

  // How a part of an output line ends.
  enum class After : uint8_t {
    kEnd,      // the output line ends after it
    kBlank,    // the next part follows after one blank
    kNoBlank,  // the next part follows right after it
  };

  // Whether the block held is one of Shift_JIS whose lines may join: one of
  // two or more whose longest line is as wide as a machine's wrap. Any
  // other block is handed on line by line without looking further at its
  // lines (in UTF-8 after its widths are known). In Shift_JIS a line is as
  // wide as its bytes; in UTF-8 no wider.
  bool joins_sjis() const {
    return !utf8_ && held_count() >= 2 && Longest() >= kMinWrapWidth;
  }
  // Ends a block that joins_sjis(): hands its output lines part by part,
  // as they are found, to
  // `part(std::string_view text, bool starts, After after)`, `starts` when
  // the part begins an output line. The parts live until the next Add.
  template <class Part>
  [[gnu::always_inline]] void FinishSjis(Part&& part) {
    JoinSjis(Longest(), part);
    Clear();
  }
  // Ends any other block held: hands the pieces of its output lines to
  // `put(const Piece&)` one by one, in order, the first a kLine. The
  // pieces live until the next Add.
  template <class Put>
  [[gnu::always_inline]] void Finish(Put&& put) {
    for (const Piece& piece : PiecesOfOthers(Longest())) put(piece);
    Clear();
  }
  // A block of one line, which has nothing to join, ended without pieces:
  // its line, which lives until the next Add.
  bool single() const { return held_end_ == held_.get() + 1; }
  std::string_view FinishSingle() {
    const std::string_view line = HeldLine(0);
    Clear();
    return line;
  }

 private:
  // A line of the block: where it ends in text_, and where its text ends
  // before its trailing blanks.
  struct Held {
    char* stop;
    char* end;
  };

  // The longest text before trailing blanks, after the blank of a "> "
  // quotation.
  int64_t Longest() const {
    return static_cast<int64_t>(longest_bytes_) - (quoted_blank_ ? 1 : 0);
  }
  // Where the text of a held line ends before its trailing blanks (a held
  // line is never blanks alone).
  [[gnu::always_inline]] static size_t TextEnd(std::string_view line) {
    size_t end = line.size();
    if (static_cast<unsigned char>(line[end - 1]) <= ' ') {  // most lines end in no blank
      while (end > 0 && IsBlank(line[end - 1])) --end;
    }
    return end;
  }
  // A line of blanks alone. Most lines end in something else.
  static bool IsBlankLine(std::string_view line) {
    return static_cast<unsigned char>(line.back()) <= ' ' && TrimLeftBlanks(line).empty();
  }
  // Copies `n` bytes from `from` to `to` (apart): most lines are copied in
  // a few moves of 16 bytes, which may overlap, without a call.
  [[gnu::always_inline]] static void CopyLine(char* to, const char* from, size_t n) {
    if (n >= 16 && n <= 80) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
      if (n > 32) {
        std::memcpy(to + 16, from + 16, 16);
        if (n > 48) {
          std::memcpy(to + 32, from + 32, 16);
          if (n > 64) std::memcpy(to + 48, from + 48, 16);
        }
      }
    } else if (n >= 8 && n < 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else {
      std::memcpy(to, from, n);
    }
  }
  // Forgets the block held. What is known of its lines, and where they
  // end, is the next one's first line's (AddFirst).
  void Clear() {
    open_depth_ = -1;
    held_end_ = held_.get();
  }
  // Makes room for `more` bytes after the held ones and for one more line.
  void Grow(size_t more);
  // The bytes of the lines held, which end where the last one does.
  size_t used() const {
    return holding() ? static_cast<size_t>(held_end_[-1].stop - text_.get()) : 0;
  }
  size_t held_count() const { return static_cast<size_t>(held_end_ - held_.get()); }
  // Where the held line `i` begins in text_, after the blank of a "> "
  // quotation.
  const char* Begin(size_t i) const {
    return (i == 0 ? text_.get() : held_[i - 1].stop) + (quoted_blank_ ? 1 : 0);
  }
  std::string_view HeldLine(size_t i) const {
    const char* const begin = Begin(i);
    return std::string_view(begin, static_cast<size_t>(held_[i].stop - begin));
  }
  // Puts the `n` lines held, n > 1, of a UTF-8 block whose longest line
  // has kMinWrapWidth bytes or more into pieces_.
  void HandUtf8(size_t n);
  // Joins the lines of a block of two or more whose longest line is
  // `longest` wide into pieces_ (UTF-8: Join<true>).
  template <bool kUtf8>
  void Join(int64_t longest);
  // The same for Shift_JIS, where a line is as wide as its bytes; the
  // parts of the output lines go to `part` as they are found
  // (FinishSjis).
  template <class Part>
  void JoinSjis(int64_t longest, Part&& part);
  // The pieces of a block that JoinSjis does not take, into pieces_.
  std::span<const Piece> PiecesOfOthers(int64_t longest);

  bool utf8_;
  bool ambiguous_wide_;
  // The depth of the block held; -1, no depth, when none is.
  int32_t open_depth_ = -1;
  // The block: its lines one after another in text_.
  std::unique_ptr<char[]> text_;
  size_t capacity_ = 0;
  // Where a block may reach without growing: capacity_ bytes into text_,
  // but no more than kMaxHeldBytes.
  char* limit_ = nullptr;
  // The block's lines, up to held_end_; there is room for them up to
  // held_limit_.
  std::unique_ptr<Held[]> held_;
  Held* held_end_ = nullptr;
  Held* held_limit_ = nullptr;
  // Every line of the block begins with the blank of a "> " quotation.
  bool quoted_blank_ = true;
  // The longest text before trailing blanks, the quotation's blank included.
  size_t longest_bytes_ = 0;
  // The widths of a UTF-8 block's lines, found when it is handed on.
  std::vector<int64_t> widths_;
  // The output of the block last finished.
  std::vector<Piece> pieces_;
};

// Join written for Shift_JIS, where a line is as wide as its bytes: a line
// is walked with pointers into text_, its width is its length, and what is
// known of it as the line after is kept for when it is the line before.
// A piece is handed on once it is whole: the one being put together is
// known by where it begins and what kind it is, and ends where the line
// before ends unless a join cuts it short.
template <class Part>
[[gnu::always_inline]] inline void Reflower::JoinSjis(int64_t longest, Part&& part) {
  using namespace reflow_rules;
  const size_t n = held_count();
  const size_t skip = quoted_blank_ ? 1 : 0;
  const char* const text = text_.get();
  const Held* const held = held_.get();
  // A held line is never blanks alone, also after the quotation's blank:
  // its leading blanks end before its text ends, which is never where it
  // begins.
  const auto leading_blanks = [](const char* line) __attribute__((always_inline)) {
    size_t indent = 0;
    if (IsBlank(*line)) {
      do {
        ++indent;
      } while (IsBlank(line[indent]));
    }
    return indent;
  };
  // The line before: where it begins, where its text ends and where the
  // line ends; whether it is a separator (-1 until asked).
  const char* before = text + skip;
  const char* before_end = held[0].end;
  const char* const before_stop = held[0].stop;
  int8_t before_separator = -1;
  size_t first_indent = leading_blanks(before);
  const char* piece = before;
  bool starts = true;
  const Held* h = held + 1;
  const Held* const held_end = held + n;
  // Nothing after a signature delimiter is joined.
  if (!IsSignatureDelimiter(
          std::string_view(before + first_indent, before_stop - (before + first_indent)))) {
    for (; h != held_end; ++h) {
      // The line before ends where this one's place begins.
      const char* const line = h[-1].stop + skip;
      const char* const stop = h->stop;
      const char* const end = h->end;
      // What the rules ask of the first byte of the line's text, looked up
      // once: most lines begin with no blank.
      uint8_t first = kByteClasses[static_cast<unsigned char>(*line)];
      size_t indent = 0;
      if (first & kBlankByte) {
        do {
          ++indent;
        } while (IsBlank(line[indent]));
        first = kByteClasses[static_cast<unsigned char>(line[indent])];
      }
      const char* const rest = line + indent;
      const std::string_view rest_text(rest, stop - rest);
      if (*rest == '-' && IsSignatureDelimiter(rest_text)) break;
      int8_t separator = -1;
      bool joins = false;
      bool blank = true;
      // A line that begins with a tab begins with a blank.
      if (indent <= first_indent && (indent == 0 || *line != '\t')) {
        const int64_t width = before_end - before;
        // The last character of the line before counts only where the line
        // begins with a wide one (the blank at the join), or where it might
        // end a sentence well before the width.
        const bool starts_wide = static_cast<unsigned char>(*rest) >= 0x80;
        unsigned last = 0;
        if (starts_wide) {
          last = LastBitsOfSjis(before, before_end);
          blank = !(last & kLastWide);
        }
        // The columns the first word of the line (ASCII up to a blank, or
        // one character) would have had to fit in.
        const int64_t room = longest - kSlack - width - (blank ? 1 : 0);
        // A wide first character is one or two bytes: most lines before
        // leave no room for one.
        bool longer =
            starts_wide ? room < 1 || (room == 1 && (first & kLeadCapable) && rest_text.size() > 1)
                        : AsciiWordLongerThan(rest_text, room);
        if (longer && width < longest - kSentenceSlack) {
          if (!starts_wide) last = LastBitsOfSjis(before, before_end);
          longer = !(last & kLastFullStop);
        }
        if (longer && !((first & kMayBeginList) && IsListItem<false>(rest_text))) {
          separator = IsSjisSeparator(std::string_view(rest, end - rest), first);
          if (!separator) {
            if (before_separator < 0) {
              const char* const before_rest = before + leading_blanks(before);
              before_separator =
                  IsSeparator<false>(std::string_view(before_rest, before_end - before_rest));
            }
            joins = !before_separator;
          }
        }
      }
      if (joins) [[likely]] {
        // As in Join: the blanks at the join go, and where the line follows
        // in text_ as the paragraph goes on, the piece grows over it.
        if (!(blank ? rest == before_end + 1 && *before_end == ' ' : rest == before_end)) {
          part(std::string_view(piece, before_end - piece), starts,
               blank ? After::kBlank : After::kNoBlank);
          piece = rest;
          starts = false;
        }
      } else {
        part(std::string_view(piece, h[-1].stop - piece), starts, After::kEnd);
        piece = line;
        starts = true;
        first_indent = indent;
      }
      before = line;
      before_end = end;
      before_separator = separator;
    }
  }
  part(std::string_view(piece, h[-1].stop - piece), starts, After::kEnd);
  for (size_t i = static_cast<size_t>(h - held); i < n; ++i) {
    part(HeldLine(i), true, After::kEnd);
  }
}

}  // namespace quillox

#endif  // QUILLOX_ENGINE_REFLOW_H_
