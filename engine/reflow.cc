#include "engine/reflow.h"

#include <algorithm>

#include "engine/stru2/dbcs.h"
#include "engine/unicode_width.h"

namespace quillox {

namespace {

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

size_t Indent(std::string_view line) { return line.size() - TrimLeftBlanks(line).size(); }

// The first character of a text: a whole double-byte character in
// Shift_JIS, a grapheme cluster in UTF-8.
std::string_view FirstCharacter(std::string_view text, bool utf8) {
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
bool IsListItem(std::string_view line, bool utf8) {
  const std::string_view t = TrimLeftBlanks(line);
  if (t.size() >= 2 && (t[0] == '-' || t[0] == '*' || t[0] == '+') &&
      IsBlank(t[1])) {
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
bool IsSeparator(std::string_view line, bool utf8) {
  const std::string_view t = TrimBlanks(line);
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
    if (t.substr(i, first.size()) != first) return false;
    ++count;
    i += first.size();
  }
  return count >= 3;
}

// "-- " on a line of its own, also after the blank of a "> " quotation.
bool IsSignatureDelimiter(std::string_view line) {
  const std::string_view t = TrimLeftBlanks(line);
  return t == "--" || t == "-- ";
}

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

bool Reflower::Joins(size_t l, size_t n, int64_t longest, size_t paragraph_start) const {
  const std::string_view before = TrimRightBlanks(block_[l]);
  const std::string_view next = block_[n];
  if (longest < kMinWrapWidth || before.empty()) return false;
  if (IsListItem(next, utf8_) || IsSeparator(next, utf8_) || IsSeparator(before, utf8_)) {
    return false;
  }
  if (Indent(next) > Indent(block_[paragraph_start]) || (!next.empty() && next[0] == '\t')) {
    return false;
  }
  const int64_t width = Width(before);
  // The first word of the next line: ASCII letters and what follows them up
  // to a blank, or one character.
  const std::string_view rest = TrimLeftBlanks(next);
  size_t word = 0;
  if (!rest.empty() && static_cast<unsigned char>(rest[0]) < 0x80) {
    while (word < rest.size() && static_cast<unsigned char>(rest[word]) < 0x80 &&
           !IsBlank(rest[word])) {
      ++word;
    }
  } else {
    word = FirstCharacter(rest, utf8_).size();
  }
  const int64_t word_width = Width(rest.substr(0, word));
  const std::string_view last = LastCharacter(before);
  const bool japanese_join = static_cast<unsigned char>(last[0]) >= 0x80 &&
                             !rest.empty() && static_cast<unsigned char>(rest[0]) >= 0x80;
  const int64_t gap = japanese_join ? 0 : 1;
  if (width + gap + word_width <= longest - kSlack) return false;
  static constexpr std::string_view kStopsUtf8[] = {".", "!", "?", "。", "．", "！", "？"};
  static constexpr std::string_view kStopsSjis[] = {".", "!", "?", "\x81\x42", "\x81\x44",
                                                    "\x81\x49", "\x81\x48"};
  static_assert(std::size(kStopsUtf8) == std::size(kStopsSjis));
  const std::string_view* stops = utf8_ ? kStopsUtf8 : kStopsSjis;
  const bool full_stop = std::find(stops, stops + std::size(kStopsUtf8), last) !=
                         stops + std::size(kStopsUtf8);
  return !(full_stop && width < longest - kSentenceSlack);
}

void Reflower::Add(int32_t depth, std::string_view line, bool alone) {
  if (!block_.empty() && (depth != depth_ || line.empty() || alone)) Flush();
  if (line.empty() || alone) {
    emit_(depth, line);
    return;
  }
  depth_ = depth;
  block_.emplace_back(line);
}

void Reflower::Flush() {
  if (block_.empty()) return;
  // The blank after the marks of a "> " quotation goes with the marks, so
  // that a paragraph's first line and its continuation lines begin alike
  // once the post run has wrapped it.
  if (std::all_of(block_.begin(), block_.end(),
                  [](const std::string& line) { return line.size() > 1 && line[0] == ' '; })) {
    for (std::string& line : block_) line.erase(0, 1);
  }
  int64_t longest = 0;
  for (const std::string& line : block_) longest = std::max(longest, Width(TrimRightBlanks(line)));
  std::string paragraph = block_[0];
  size_t paragraph_start = 0;
  bool signature = IsSignatureDelimiter(block_[0]);
  for (size_t n = 1; n < block_.size(); ++n) {
    if (IsSignatureDelimiter(block_[n])) signature = true;
    if (!signature && Joins(n - 1, n, longest, paragraph_start)) {
      const std::string_view rest = TrimLeftBlanks(block_[n]);
      const std::string_view before = TrimRightBlanks(paragraph);
      const bool japanese_join = !before.empty() &&
                                 static_cast<unsigned char>(LastCharacter(before)[0]) >= 0x80 &&
                                 static_cast<unsigned char>(rest[0]) >= 0x80;
      paragraph.resize(before.size());
      if (!japanese_join) paragraph += ' ';
      paragraph.append(rest);
      continue;
    }
    emit_(depth_, paragraph);
    paragraph = block_[n];
    paragraph_start = n;
  }
  emit_(depth_, paragraph);
  block_.clear();
}

}  // namespace quillox
