#include "engine/reflow.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/dbcs.h"
#include "base/utf8.h"
#include "engine/unicode_width.h"

namespace quillox {

namespace {

// What the join rules ask of a single byte, read from a table: one load
// instead of comparisons of ranges.
enum ByteClass : uint8_t {
  kLeadCapable = 1,   // IsLeadByte
  kWordByte = 2,      // ASCII, no blank: goes on an ASCII word
  kAlnumByte = 4,     // an ASCII letter or digit
  kMayBeginList = 8,  // can begin a list item in Shift_JIS: - * + ( 0-9 and 81, 87
  kAsciiStop = 16,    // . ! ?
};
constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    uint8_t k = 0;
    if (IsLeadByte(c)) k |= kLeadCapable;
    if (b < 0x80 && !IsBlank(c)) k |= kWordByte;
    if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) k |= kAlnumByte;
    if (b == '-' || b == '*' || b == '+' || b == '(' || (b >= '0' && b <= '9') || b == 0x81 ||
        b == 0x87) {
      k |= kMayBeginList;
    }
    if (b == '.' || b == '!' || b == '?') k |= kAsciiStop;
    classes[static_cast<size_t>(b)] = k;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();
inline bool Is(char c, ByteClass k) { return (kByteClasses[static_cast<unsigned char>(c)] & k) != 0; }

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The first character of a text: a whole double-byte character in
// Shift_JIS, a grapheme cluster in UTF-8.
[[gnu::always_inline]] inline std::string_view FirstCharacter(std::string_view text, bool utf8) {
  if (text.empty()) return text;
  if (utf8) {
    return text.substr(0, NextUtf8Cluster(text.data(), text.data() + text.size(), false).length);
  }
  return text.substr(0, Is(text[0], kLeadCapable) && text.size() > 1 ? 2 : 1);
}

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [text](std::string_view p) { return text.substr(0, p.size()) == p; });
}

// List items: bullets and numbers at the start of a line (after blanks).
// `t`: the line without its leading blanks (so not beginning with one).
template <bool kUtf8>
[[gnu::always_inline]] inline bool IsListItem(std::string_view t) {
  if (t.empty()) return false;
  if constexpr (!kUtf8) {
    if (!Is(t[0], kMayBeginList)) return false;  // most lines
  }
  const unsigned char b = static_cast<unsigned char>(t[0]);
  if (b >= 0x80) {
    if constexpr (kUtf8) {
      if (b != 0xE2 && b != 0xE3) return false;
      if (StartsWithAny(t, {"・", "•", "※", "■", "□", "●", "○", "◆", "◇", "★", "☆", "▼", "▽"})) {
        return true;
      }
      char32_t cp = 0;
      return DecodeUtf8(t.data(), t.data() + t.size(), &cp) > 0 && cp >= 0x2460 &&
             cp <= 0x2473;  // ① .. ⑳
    } else {
      // The same bullets in code page 932, and ① .. ⑳ (87 40 .. 87 53).
      if (t.size() < 2) return false;
      const unsigned char c = static_cast<unsigned char>(t[1]);
      if (b == 0x87) return c >= 0x40 && c <= 0x53;
      if (b != 0x81) return false;
      switch (c) {
        case 0x45:
        case 0xa6:
        case 0xa1:
        case 0xa0:
        case 0x9c:
        case 0x9b:
        case 0x9f:
        case 0x9e:
        case 0x9a:
        case 0x99:
        case 0xa5:
        case 0xa4:
          return true;
        default:
          return false;
      }
    }
  }
  switch (b) {
    case '-':
    case '*':
    case '+':
      return t.size() >= 2 && IsBlank(t[1]);
    case '(':
      return t.size() >= 3 && IsAsciiDigit(t[1]);
    default:
      break;
  }
  if (!IsAsciiDigit(t[0])) return false;
  size_t digits = 1;
  while (digits < t.size() && IsAsciiDigit(t[digits])) ++digits;
  return digits < 4 && digits + 1 < t.size() && (t[digits] == '.' || t[digits] == ')') &&
         IsBlank(t[digits + 1]);
}

// A separator: one character, not a letter or digit, three times or more,
// blanks allowed between.
// `t`: the line without its blanks at both ends.
template <bool kUtf8>
[[gnu::always_inline]] inline bool IsSeparator(std::string_view t) {
  // Three characters take three bytes at least.
  if (t.size() < 3 || Is(t[0], kAlnumByte)) return false;
  const std::string_view first = FirstCharacter(t, kUtf8);
  // The text ends in the first character again: most lines are told by
  // their last byte.
  if (t.back() != first.back()) return false;
  size_t count = 0;
  for (size_t i = 0; i < t.size();) {
    if (IsBlank(t[i])) {
      ++i;
      continue;
    }
    // The character here is the first one again (a Shift_JIS character
    // or a one- or two-byte UTF-8 one compared byte by byte).
    if (first.size() <= 2) {
      if (t.size() - i < first.size() || t[i] != first[0] ||
          (first.size() == 2 && t[i + 1] != first[1])) {
        return false;
      }
    } else if (t.substr(i, first.size()) != first) {
      return false;
    }
    ++count;
    i += first.size();
  }
  return count >= 3;
}

// "-- " on a line of its own, also after the blank of a "> " quotation.
// `t`: the line without its leading blanks.
bool IsSignatureDelimiter(std::string_view t) {
  return !t.empty() && t[0] == '-' && (t.size() == 2 || (t.size() == 3 && t[2] == ' ')) &&
         t[1] == '-';
}

}  // namespace

namespace {

// The display width of UTF-8 text, as Utf8TextWidth finds it, with kana,
// kanji and the other three-byte characters that stand as a cluster of
// their own read from the property tables; anything else (a character that
// joins what follows, a cluster of several characters, four bytes, bytes
// that are not UTF-8) is measured the ordinary way.
int64_t QuickUtf8Width(std::string_view text, bool ambiguous_wide) {
  using unicode_props::kAlwaysBreaks;
  static const uint8_t* const props = BmpProperties();
  static const uint8_t* const blocks = BmpBlockProperties();
  const int shift = ambiguous_wide ? unicode_props::kWideWidthShift : 0;
  int64_t width = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  // The three-byte character at p when the step before decoded it, else 0.
  char32_t ahead = 0;
  while (p < end) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      // Eight ASCII characters followed by ASCII: eight columns.
      while (end - p >= 9) {
        uint64_t v;
        std::memcpy(&v, p + 1, sizeof v);
        if ((v & 0x8080808080808080u) != 0) break;
        width += 8;
        p += 8;
      }
      // *p is ASCII still.
      const unsigned char a = static_cast<unsigned char>(*p);
      if (p + 1 == end || static_cast<unsigned char>(p[1]) < 0x80) {
        ++width;
        ++p;
        continue;
      }
      // Before a three-byte character before which clusters always end,
      // the ASCII character is a cluster of its own too.
      if (end - p >= 5) {
        const char32_t next = DecodeCommonThreeByte(p + 1);
        if (next != 0) {
          const uint8_t pr = BmpPropertiesOf(blocks, props, a);
          if ((BmpPropertiesOf(blocks, props, next) & kAlwaysBreaks) &&
              !(pr & (unicode_props::kPrepend | unicode_props::kMayJoinNext))) {
            width += pr >> shift & unicode_props::kNarrowWidthMask;
            ahead = next;
            ++p;
            continue;
          }
        }
      }
    } else if (b >= 0xE0 && b < 0xF0 && end - p >= 4) {
      char32_t c = ahead != 0 ? ahead : DecodeCommonThreeByte(p);
      ahead = 0;
      // A run of such characters, as in kana and kanji, in one loop.
      bool done = false;
      uint8_t pr = c != 0 ? BmpPropertiesOf(blocks, props, c) : 0;
      while (c != 0) {
        const int w = pr >> shift & unicode_props::kNarrowWidthMask;
        if (w == 0 || (pr & (unicode_props::kPrepend | unicode_props::kMayJoinNext))) break;
        // A cluster ends after c before ASCII, at the end, or before a
        // character before which clusters always end.
        const char* r = p + 3;
        if (r == end || static_cast<unsigned char>(*r) < 0x80) {
          width += w;
          p = r;
          done = true;
          break;
        }
        if (end - r < 4) break;
        const char32_t next = DecodeCommonThreeByte(r);
        if (next == 0) break;
        const uint8_t next_pr = BmpPropertiesOf(blocks, props, next);
        if (!(next_pr & kAlwaysBreaks)) break;
        width += w;
        p = r;
        c = next;
        pr = next_pr;
      }
      if (done) continue;
    }
    ahead = 0;
    const Utf8Cluster cluster = NextUtf8Cluster(p, end, ambiguous_wide);
    width += cluster.width;
    p += cluster.length;
  }
  return width;
}

}  // namespace

namespace {

// Whether the last character of `body` (not empty) is beyond ASCII, and
// whether it is a full stop, question or exclamation mark.
struct LastCharacter {
  bool wide;
  bool full_stop;
};

[[gnu::always_inline]] inline LastCharacter LastOfUtf8(std::string_view body) {
  size_t start = body.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(body[start]) & 0xC0) == 0x80) --start;
  const std::string_view last = body.substr(start);
  const unsigned char b = static_cast<unsigned char>(last[0]);
  if (b < 0x80) return {false, b == '.' || b == '!' || b == '?'};
  return {true, last == "。" || last == "．" || last == "！" || last == "？"};
}

// In Shift_JIS a byte that can be no lead byte ends a character; the
// lead-capable bytes after it pair up from the left. So the last character
// is two bytes when an odd number of lead-capable bytes stand right before
// the last byte.
[[gnu::always_inline]] inline LastCharacter LastOfSjis(std::string_view body) {
  const size_t n = body.size();
  const unsigned char b = static_cast<unsigned char>(body[n - 1]);
  // A last byte beyond ASCII is a character of its own or the trail of one
  // whose lead is: either way the character is beyond ASCII, and no full
  // stop (each of those ends in a byte below 0x80).
  if (b >= 0x80) return {true, false};
  if (n >= 2 && Is(body[n - 2], kLeadCapable)) {
    size_t j = n - 2;
    while (j > 0 && Is(body[j - 1], kLeadCapable)) --j;
    if ((n - 1 - j) % 2 == 1) {  // 。．！？ in code page 932
      return {true, static_cast<unsigned char>(body[n - 2]) == 0x81 &&
                        (b == 0x42 || b == 0x44 || b == 0x49 || b == 0x48)};
    }
  }
  return {false, Is(static_cast<char>(b), kAsciiStop)};
}

// Whether the ASCII word at the start of `text` (up to a blank or a byte
// beyond ASCII) is longer than `room` bytes; looks at no more than
// room + 1 of them.
bool AsciiWordLongerThan(std::string_view text, int64_t room) {
  if (room < 0) return true;
  const size_t limit = std::min(text.size(), static_cast<size_t>(room) + 1);
  size_t word = 0;
  while (word < limit && Is(text[word], kWordByte)) {
    ++word;
  }
  return static_cast<int64_t>(word) > room;
}

// A line of a block as the join rules look at it. Each fact is found when
// a rule first asks for it, and only once.
struct Looked {
  std::string_view line;
  size_t indent;          // its leading blanks
  size_t end;             // where its text ends before its trailing blanks
  int64_t width;          // up to end
  int8_t separator = -1;  // unknown until asked
  std::string_view Rest() const { return line.substr(indent); }
  template <bool kUtf8>
  bool IsSeparatorLine() {
    if (separator < 0) {
      separator = IsSeparator<kUtf8>(std::string_view(line.data() + indent, end - indent));
    }
    return separator != 0;
  }
};

}  // namespace

// Line N is joined to the line L before it when every rule told in
// reflow.h lets it; the rules are asked cheapest first, and a line's facts
// are found only as far as they are asked for.
template <bool kUtf8>
void Reflower::Join(int64_t longest) {
  const size_t n = held_.size();
  const size_t skip = quoted_blank_ ? 1 : 0;
  const auto look = [ this, skip ](size_t i) __attribute__((always_inline)) {
    const size_t begin = (i == 0 ? 0 : held_[i - 1].stop) + skip;
    const std::string_view line(text_.get() + begin, held_[i].stop - begin);
    size_t indent = 0;
    if (IsBlank(line[0])) {
      while (indent < line.size() && IsBlank(line[indent])) ++indent;
    }
    const size_t end = held_[i].end - begin;
    return Looked{line, indent, end, kUtf8 ? widths_[i] : static_cast<int64_t>(end)};
  };
  Looked before = look(0);
  size_t first_indent = before.indent;
  pieces_.push_back({before.line, Piece::kLine});
  size_t i = 1;
  // Nothing after a signature delimiter is joined.
  if (!IsSignatureDelimiter(before.Rest())) {
    for (; i < n; ++i) {
      Looked next = look(i);
      const std::string_view rest = next.Rest();
      if (IsSignatureDelimiter(rest)) break;
      bool joins = false;
      bool blank = true;
      if (before.width != 0 && next.line[0] != '\t' && next.indent <= first_indent) {
        // The text before the trailing blanks is never empty: a line of
        // blanks alone is never held.
        const std::string_view body(before.line.data(), before.end);
        const LastCharacter last = kUtf8 ? LastOfUtf8(body) : LastOfSjis(body);
        const bool starts_wide = !rest.empty() && static_cast<unsigned char>(rest[0]) >= 0x80;
        blank = !(last.wide && starts_wide);
        // The columns the first word of `next` (ASCII up to a blank, or
        // one character) would have had to fit in.
        const int64_t room = longest - kSlack - before.width - (blank ? 1 : 0);
        bool longer;
        if (rest.empty()) {
          longer = room < 0;
        } else if (!starts_wide) {
          // As many columns as bytes, in either encoding.
          longer = AsciiWordLongerThan(rest, room);
        } else if constexpr (kUtf8) {
          longer = QuickUtf8Width(FirstCharacter(rest, true), ambiguous_wide_) > room;
        } else {
          longer = (IsLeadByte(rest[0]) && rest.size() > 1 ? 2 : 1) > room;
        }
        joins = longer && !(last.full_stop && before.width < longest - kSentenceSlack) &&
                !IsListItem<kUtf8>(rest) && !next.IsSeparatorLine<kUtf8>() &&
                !before.IsSeparatorLine<kUtf8>();
      }
      if (joins) {
        // The blanks at the join go: those the line before ends in and those
        // the line begins with. The paragraph ends in a piece of the line
        // before, which ends at that line's text.
        Piece& back = pieces_.back();
        const char* const tail = before.line.data() + before.end;
        // Where the line follows in text_ as the paragraph goes on, the
        // paragraph's last piece grows over it.
        if (blank ? rest.data() == tail + 1 && *tail == ' ' : rest.data() == tail) {
          back.text =
              std::string_view(back.text.data(), rest.data() + rest.size() - back.text.data());
        } else {
          back.text = std::string_view(back.text.data(), tail - back.text.data());
          pieces_.push_back({rest, blank ? Piece::kBlank : Piece::kNoBlank});
        }
      } else {
        pieces_.push_back({next.line, Piece::kLine});
        first_indent = next.indent;
      }
      before = next;
    }
  }
  for (; i < n; ++i) pieces_.push_back({HeldLine(i), Piece::kLine});
}

// Join written for Shift_JIS, where a line is as wide as its bytes: a line
// is walked with pointers into text_, its width is its length, and what is
// known of it as the line after is kept for when it is the line before.
[[gnu::always_inline]] inline void Reflower::JoinSjis(int64_t longest) {
  const size_t n = held_.size();
  const size_t skip = quoted_blank_ ? 1 : 0;
  const char* const text = text_.get();
  const Held* const held = held_.data();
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
  // The line before: where it begins, its text without leading blanks,
  // where that ends and where the line ends; whether it is a separator
  // (-1 until asked).
  const char* before = text + skip;
  const char* before_rest = before + leading_blanks(before);
  const char* before_end = text + held[0].end;
  const char* before_stop = text + held[0].stop;
  int8_t before_separator = -1;
  size_t first_indent = static_cast<size_t>(before_rest - before);
  pieces_.push_back({std::string_view(before, before_stop - before), Piece::kLine});
  size_t i = 1;
  // Nothing after a signature delimiter is joined.
  if (!IsSignatureDelimiter(std::string_view(before_rest, before_stop - before_rest))) {
    for (; i < n; ++i) {
      const char* const line = before_stop + skip;
      const char* const stop = text + held[i].stop;
      const char* const end = text + held[i].end;
      const size_t indent = leading_blanks(line);
      const char* const rest = line + indent;
      const std::string_view rest_text(rest, stop - rest);
      if (IsSignatureDelimiter(rest_text)) break;
      int8_t separator = -1;
      bool joins = false;
      bool blank = true;
      // A line that begins with a tab begins with a blank.
      if (indent <= first_indent && (indent == 0 || *line != '\t')) {
        const int64_t width = before_end - before;
        const LastCharacter last = LastOfSjis(std::string_view(before, before_end - before));
        const bool starts_wide = static_cast<unsigned char>(*rest) >= 0x80;
        blank = !(last.wide && starts_wide);
        // The columns the first word of the line (ASCII up to a blank, or
        // one character) would have had to fit in.
        const int64_t room = longest - kSlack - width - (blank ? 1 : 0);
        // A wide first character is one or two bytes: most lines before
        // leave no room for one.
        const bool longer =
            starts_wide ? room < 1 || (room == 1 && Is(*rest, kLeadCapable) && rest_text.size() > 1)
                        : AsciiWordLongerThan(rest_text, room);
        if (longer && !(last.full_stop && width < longest - kSentenceSlack) &&
            !IsListItem<false>(rest_text)) {
          separator = IsSeparator<false>(std::string_view(rest, end - rest));
          if (!separator) {
            if (before_separator < 0) {
              before_separator =
                  IsSeparator<false>(std::string_view(before_rest, before_end - before_rest));
            }
            joins = !before_separator;
          }
        }
      }
      if (joins) {
        // As in Join: the blanks at the join go, and where the line follows
        // in text_ as the paragraph goes on, its last piece grows over it.
        Piece& back = pieces_.back();
        if (blank ? rest == before_end + 1 && *before_end == ' ' : rest == before_end) {
          back.text = std::string_view(back.text.data(), stop - back.text.data());
        } else {
          back.text = std::string_view(back.text.data(), before_end - back.text.data());
          pieces_.push_back({rest_text, blank ? Piece::kBlank : Piece::kNoBlank});
        }
      } else {
        pieces_.push_back({std::string_view(line, stop - line), Piece::kLine});
        first_indent = indent;
      }
      before = line;
      before_rest = rest;
      before_end = end;
      before_stop = stop;
      before_separator = separator;
    }
  }
  for (; i < n; ++i) pieces_.push_back({HeldLine(i), Piece::kLine});
}

void Reflower::Grow(size_t more) {
  const size_t capacity = std::max({capacity_ * 2, used_ + more, size_t{4096}});
  std::unique_ptr<char[]> text(new char[capacity]);
  if (used_ > 0) std::memcpy(text.get(), text_.get(), used_);
  text_ = std::move(text);
  capacity_ = capacity;
}

std::span<const Reflower::Piece> Reflower::Finish() {
  pieces_.clear();
  const size_t n = held_.size();
  // Lines join only in a block of two or more whose longest line is as
  // wide as a machine's wrap: any other block is handed on line by line
  // without looking further at its lines.
  // In Shift_JIS a line is as wide as its bytes; in UTF-8 no wider.
  const int64_t longest = static_cast<int64_t>(longest_bytes_) - (quoted_blank_ ? 1 : 0);
  if (n < 2 || longest < kMinWrapWidth) {
    for (size_t i = 0; i < n; ++i) pieces_.push_back({HeldLine(i), Piece::kLine});
  } else if (utf8_) {
    HandUtf8(n);
  } else {
    JoinSjis(longest);
  }
  Clear();
  return pieces_;
}

void Reflower::HandUtf8(size_t n) {
  int64_t longest = 0;
  widths_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t begin = Begin(i);
    widths_[i] = QuickUtf8Width(std::string_view(text_.get() + begin, held_[i].end - begin),
                                ambiguous_wide_);
    longest = std::max(longest, widths_[i]);
  }
  if (longest < kMinWrapWidth) {
    for (size_t i = 0; i < n; ++i) pieces_.push_back({HeldLine(i), Piece::kLine});
  } else {
    Join<true>(longest);
  }
}

}  // namespace quillox
