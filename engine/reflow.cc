#include "engine/reflow.h"

#include <algorithm>

#include "base/dbcs.h"
#include "base/utf8.h"
#include "engine/unicode_width.h"

namespace quillox {

namespace {

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The first character of a text: a whole double-byte character in
// Shift_JIS, a grapheme cluster in UTF-8.
[[gnu::always_inline]] inline std::string_view FirstCharacter(std::string_view text, bool utf8) {
  if (text.empty()) return text;
  if (utf8) {
    return text.substr(0, NextUtf8Cluster(text.data(), text.data() + text.size(), false).length);
  }
  return text.substr(0, IsLeadByte(text[0]) && text.size() > 1 ? 2 : 1);
}

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [text](std::string_view p) { return text.substr(0, p.size()) == p; });
}

// List items: bullets and numbers at the start of a line (after blanks).
// `t`: the line without its leading blanks.
bool IsListItem(std::string_view t, bool utf8) {
  if (t.empty()) return false;
  const unsigned char b = static_cast<unsigned char>(t[0]);
  // Most lines begin with a letter or with a character no bullet shares its
  // first byte with.
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return false;
  if (b >= 0x80 && (utf8 ? (b != 0xE2 && b != 0xE3) : (b != 0x81 && b != 0x87))) return false;
  if (t.size() >= 2 && (t[0] == '-' || t[0] == '*' || t[0] == '+') && IsBlank(t[1])) {
    return true;
  }
  size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  if (digits > 0 && digits < 4 && digits + 1 < t.size() && (t[digits] == '.' || t[digits] == ')') &&
      IsBlank(t[digits + 1])) {
    return true;
  }
  if (t.size() >= 3 && t[0] == '(' && t[1] >= '0' && t[1] <= '9') return true;
  if (utf8) {
    if (StartsWithAny(t, {"・", "•", "※", "■", "□", "●", "○", "◆", "◇", "★", "☆", "▼", "▽"})) {
      return true;
    }
    char32_t cp = 0;
    return !t.empty() && DecodeUtf8(t.data(), t.data() + t.size(), &cp) > 0 && cp >= 0x2460 &&
           cp <= 0x2473;  // ① .. ⑳
  }
  // The same bullets in code page 932, and ① .. ⑳ (87 40 .. 87 53).
  if (StartsWithAny(t, {"\x81\x45", "\x81\xa6", "\x81\xa1", "\x81\xa0", "\x81\x9c", "\x81\x9b",
                        "\x81\x9f", "\x81\x9e", "\x81\x9a", "\x81\x99", "\x81\xa5", "\x81\xa4"})) {
    return true;
  }
  return t.size() >= 2 && static_cast<unsigned char>(t[0]) == 0x87 &&
         static_cast<unsigned char>(t[1]) >= 0x40 && static_cast<unsigned char>(t[1]) <= 0x53;
}

// A separator: one character, not a letter or digit, three times or more,
// blanks allowed between.
// `t`: the line without its blanks at both ends.
bool IsSeparator(std::string_view t, bool utf8) {
  if (t.empty() || IsAsciiAlnum(static_cast<unsigned char>(t[0]))) return false;
  const std::string_view first = FirstCharacter(t, utf8);
  if (first.empty() || (first.size() == 1 && IsAsciiAlnum(static_cast<unsigned char>(first[0])))) {
    return false;
  }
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
bool IsSignatureDelimiter(std::string_view t) { return t == "--" || t == "-- "; }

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
      if (p + 1 == end || static_cast<unsigned char>(p[1]) < 0x80) {
        ++width;
        ++p;
        continue;
      }
    } else if (b >= 0xE0 && b < 0xF0 && end - p >= 4) {
      const char32_t c = ahead != 0 ? ahead : DecodeCommonThreeByte(p);
      ahead = 0;
      if (c != 0) {
        const uint8_t pr = BmpPropertiesOf(blocks, props, c);
        const int w = pr >> shift & unicode_props::kNarrowWidthMask;
        if (w != 0 && !(pr & (unicode_props::kPrepend | unicode_props::kMayJoinNext))) {
          // A cluster ends after c before ASCII, at the end, or before a
          // character before which clusters always end.
          const char* r = p + 3;
          bool ends = r == end || static_cast<unsigned char>(*r) < 0x80;
          if (!ends && end - r >= 4) {
            const char32_t next = DecodeCommonThreeByte(r);
            ends = next != 0 && (BmpPropertiesOf(blocks, props, next) & kAlwaysBreaks) != 0;
            if (ends) ahead = next;
          }
          if (ends) {
            width += w;
            p = r;
            continue;
          }
        }
      }
    }
    ahead = 0;
    const Utf8Cluster cluster = NextUtf8Cluster(p, end, ambiguous_wide);
    width += cluster.width;
    p += cluster.length;
  }
  return width;
}

}  // namespace

int64_t Reflower::Width(std::string_view text) const {
  return utf8_ ? QuickUtf8Width(text, ambiguous_wide_) : static_cast<int64_t>(text.size());
}

std::string_view Reflower::LastCharacter(std::string_view text) const {
  if (text.empty()) return text;
  if (utf8_) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return text.substr(start);
  }
  // A byte that can be no lead byte ends a character; the lead-capable
  // bytes after it pair up from the left. So the last character is two
  // bytes when an odd number of lead-capable bytes stand right before the
  // last byte.
  const size_t n = text.size();
  size_t j = n - 1;
  while (j > 0 && IsLeadByte(text[j - 1])) --j;
  return text.substr((n - 1 - j) % 2 == 1 ? n - 2 : n - 1);
}


namespace {

// Where a line's text begins after its leading blanks and ends before its
// trailing ones (a line of blanks alone ends where it begins).
struct Extent {
  size_t begin;
  size_t end;
};
Extent ExtentOf(std::string_view line) {
  size_t begin = 0;
  while (begin < line.size() && IsBlank(line[begin])) ++begin;
  size_t end = line.size();
  while (end > begin && IsBlank(line[end - 1])) --end;
  return {begin, end};
}

}  // namespace

void Reflower::Measure(std::string_view line, Facts& f) const {
  const Extent x = ExtentOf(line);
  f.indent = x.begin;
  f.end = x.end;
  f.width = Width(std::string_view(line.data(), x.end));
}

void Reflower::Look(std::string_view line, Facts& f) const {
  const size_t begin = f.indent;
  const size_t end = f.end;
  // begin <= end <= line.size(), as Measure found them.
  const std::string_view body(line.data(), end);
  const std::string_view rest(line.data() + begin, line.size() - begin);
  f.tab = !line.empty() && line[0] == '\t';
  f.list = IsListItem(rest, utf8_);
  f.separator = IsSeparator(std::string_view(line.data() + begin, end - begin), utf8_);
  f.signature = IsSignatureDelimiter(rest);
  // The first word: ASCII up to a blank, or one character.
  size_t word = 0;
  if (!rest.empty() && static_cast<unsigned char>(rest[0]) < 0x80) {
    // In Shift_JIS the word is measured in Joins, only as far as it must be
    // to tell whether it would have fitted.
    if (!utf8_) {
      f.first_word = kUnmeasured;
    } else {
      while (word < rest.size() && static_cast<unsigned char>(rest[word]) < 0x80 &&
             !IsBlank(rest[word])) {
        ++word;
      }
      f.first_word = Width(rest.substr(0, word));
    }
  } else if (!rest.empty()) {
    f.starts_wide = true;
    f.first_word = Width(FirstCharacter(rest, utf8_));
  }
  if (!body.empty()) {
    const std::string_view last = LastCharacter(body);
    const unsigned char b = static_cast<unsigned char>(last[0]);
    f.ends_wide = b >= 0x80;
    if (!f.ends_wide) {
      f.full_stop = b == '.' || b == '!' || b == '?';
    } else if (!utf8_) {  // 。．！？ in code page 932
      f.full_stop =
          last.size() == 2 && b == 0x81 &&
          (last[1] == '\x42' || last[1] == '\x44' || last[1] == '\x49' || last[1] == '\x48');
    } else {
      f.full_stop = last == "。" || last == "．" || last == "！" || last == "？";
    }
  }
}

namespace {

// Whether the ASCII word at the start of `text` (up to a blank or a byte
// beyond ASCII) is longer than `room` bytes; looks at no more than
// room + 1 of them.
bool AsciiWordLongerThan(std::string_view text, int64_t room) {
  if (room < 0) return true;
  const size_t limit = std::min(text.size(), static_cast<size_t>(room) + 1);
  size_t word = 0;
  while (word < limit && static_cast<unsigned char>(text[word]) < 0x80 && !IsBlank(text[word])) {
    ++word;
  }
  return static_cast<int64_t>(word) > room;
}

}  // namespace

bool Reflower::Joins(const Facts& before, const Facts& next, std::string_view next_line,
                     const Facts& first, int64_t longest) const {
  if (longest < kMinWrapWidth || before.width == 0) return false;
  if (next.list || next.separator || before.separator || next.tab || next.indent > first.indent) {
    return false;
  }
  const int64_t gap = before.ends_wide && next.starts_wide ? 0 : 1;
  // The columns the first word of `next` would have had to fit in.
  const int64_t room = longest - kSlack - before.width - gap;
  if (next.first_word == kUnmeasured) {
    const std::string_view rest(next_line.data() + next.indent, next_line.size() - next.indent);
    if (!AsciiWordLongerThan(rest, room)) return false;
  } else if (next.first_word <= room) {
    return false;
  }
  return !(before.full_stop && before.width < longest - kSentenceSlack);
}

void Reflower::Add(int32_t depth, std::string_view line, bool alone) {
  if (!ends_.empty() && (depth != depth_ || line.empty() || alone)) Flush();
  if (line.empty() || alone) {
    sink_.Line(depth, line);
    return;
  }
  depth_ = depth;
  text_.append(line);
  ends_.push_back(text_.size());
}

void Reflower::Flush() {
  if (ends_.empty()) return;
  const size_t n = ends_.size();
  // The blank after the marks of a "> " quotation goes with the marks, so
  // that a paragraph's first line and its continuation lines begin alike
  // once the post run has wrapped it.
  // The block's lines are found once in text_, which stays as it is until
  // the block has been handed on.
  lines_.clear();
  bool quoted_blank = true;
  size_t begin = 0;
  for (const size_t end : ends_) {
    const std::string_view line(text_.data() + begin, end - begin);
    quoted_blank = quoted_blank && line.size() > 1 && line[0] == ' ';
    lines_.push_back(line);
    begin = end;
  }
  // Every line is two bytes or more when quoted_blank holds.
  if (quoted_blank) {
    for (std::string_view& line : lines_) line.remove_prefix(1);
  }
  // Lines join only in a block of two or more whose longest line is as
  // wide as a machine's wrap: any other block is handed on line by line
  // without looking further at its lines.
  int64_t longest = 0;
  facts_.clear();
  if (n > 1) {
    facts_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      Measure(lines_[i], facts_[i]);
      longest = std::max(longest, facts_[i].width);
    }
  }
  if (longest < kMinWrapWidth) {
    for (size_t i = 0; i < n; ++i) sink_.Line(depth_, lines_[i]);
    text_.clear();
    ends_.clear();
    return;
  }
  for (size_t i = 0; i < n; ++i) Look(lines_[i], facts_[i]);
  paragraph_.assign(lines_[0]);
  size_t first = 0;
  bool signature = facts_[0].signature;
  for (size_t i = 1; i < n; ++i) {
    const std::string_view line = lines_[i];
    if (facts_[i].signature) signature = true;
    if (!signature && Joins(facts_[i - 1], facts_[i], line, facts_[first], longest)) {
      paragraph_.resize(TrimRightBlanks(paragraph_).size());
      if (!(facts_[i - 1].ends_wide && facts_[i].starts_wide)) paragraph_ += ' ';
      paragraph_.append(TrimLeftBlanks(line));
      continue;
    }
    sink_.Line(depth_, paragraph_);
    paragraph_.assign(line);
    first = i;
  }
  sink_.Line(depth_, paragraph_);
  text_.clear();
  ends_.clear();
}

}  // namespace quillox
