#include "engine/reflow.h"

#include <algorithm>

#include "base/dbcs.h"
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

int64_t Reflower::Width(std::string_view text) const {
  return utf8_ ? Utf8TextWidth(text, ambiguous_wide_) : static_cast<int64_t>(text.size());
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

std::string_view Reflower::LineAt(size_t i) const {
  const size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(begin, ends_[i] - begin);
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
  f.width = Width(line.substr(0, x.end));
}

void Reflower::Look(std::string_view line, Facts& f) const {
  const size_t begin = f.indent;
  const size_t end = f.end;
  const std::string_view body = line.substr(0, end);
  const std::string_view rest = line.substr(begin);
  f.tab = !line.empty() && line[0] == '\t';
  f.list = IsListItem(rest, utf8_);
  f.separator = IsSeparator(line.substr(begin, end - begin), utf8_);
  f.signature = IsSignatureDelimiter(rest);
  // The first word: ASCII up to a blank, or one character.
  size_t word = 0;
  if (!rest.empty() && static_cast<unsigned char>(rest[0]) < 0x80) {
    while (word < rest.size() && static_cast<unsigned char>(rest[word]) < 0x80 &&
           !IsBlank(rest[word])) {
      ++word;
    }
    f.first_word = utf8_ ? Width(rest.substr(0, word)) : static_cast<int64_t>(word);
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

bool Reflower::Joins(const Facts& before, const Facts& next, const Facts& first,
                     int64_t longest) const {
  if (longest < kMinWrapWidth || before.width == 0) return false;
  if (next.list || next.separator || before.separator || next.tab || next.indent > first.indent) {
    return false;
  }
  const int64_t gap = before.ends_wide && next.starts_wide ? 0 : 1;
  if (before.width + gap + next.first_word <= longest - kSlack) return false;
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
  bool quoted_blank = true;
  for (size_t i = 0; i < n && quoted_blank; ++i) {
    const std::string_view line = LineAt(i);
    quoted_blank = line.size() > 1 && line[0] == ' ';
  }
  const size_t skip = quoted_blank ? 1 : 0;
  // Lines join only in a block of two or more whose longest line is as
  // wide as a machine's wrap: any other block is handed on line by line
  // without looking further at its lines.
  int64_t longest = 0;
  facts_.clear();
  if (n > 1) {
    for (size_t i = 0; i < n; ++i) {
      Facts f;
      Measure(LineAt(i).substr(skip), f);
      longest = std::max(longest, f.width);
      facts_.push_back(f);
    }
  }
  if (longest < kMinWrapWidth) {
    for (size_t i = 0; i < n; ++i) sink_.Line(depth_, LineAt(i).substr(skip));
    text_.clear();
    ends_.clear();
    return;
  }
  for (size_t i = 0; i < n; ++i) Look(LineAt(i).substr(skip), facts_[i]);
  paragraph_.assign(LineAt(0).substr(skip));
  size_t first = 0;
  bool signature = facts_[0].signature;
  for (size_t i = 1; i < n; ++i) {
    const std::string_view line = LineAt(i).substr(skip);
    if (facts_[i].signature) signature = true;
    if (!signature && Joins(facts_[i - 1], facts_[i], facts_[first], longest)) {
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
