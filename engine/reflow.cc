#include "engine/reflow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/dbcs.h"
#include "base/utf8.h"
#include "engine/reflow_rules.h"
#include "engine/unicode_width.h"

namespace quillox {

using namespace reflow_rules;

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
  const uint8_t* const run_widths = RunWidthTable().of[ambiguous_wide ? 1 : 0];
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
      } else if (end - p == 4 && RunWidthOfLast(run_widths, p + 1) != 0) {
        // The same before a last character of the run table.
        const uint8_t pr = BmpPropertiesOf(blocks, props, a);
        if (!(pr & (unicode_props::kPrepend | unicode_props::kMayJoinNext))) {
          width += pr >> shift & unicode_props::kNarrowWidthMask;
          ++p;
          continue;
        }
      }
    } else if (end - p == 3 && RunWidthOfLast(run_widths, p) != 0) {
      // A last character of the run table is a cluster of its own.
      width += RunWidthOfLast(run_widths, p);
      p = end;
      continue;
    } else if (b >= 0xE0 && b < 0xF0 && end - p >= 4) {
      // A run of characters from the run table (DecodeCommonThreeByte gives
      // 0 for anything else, whose entry is 0): each is added once the one
      // after it is known to be one too, or ASCII, or the end.
      int w = RunWidthAt(run_widths, p);
      if (w != 0) {
        bool done = false;
        // While four bytes follow the character at p, the one after is
        // looked up first, as it mostly is one of the table (which has no
        // entry for ASCII).
        const char* const run_start = p;
        int next = 0;
        while (end - p >= 7 && (next = RunWidthAt(run_widths, p + 3)) != 0) {
          width += w;
          p += 3;
          w = next;
        }
        if (p != run_start) ahead = 0;
        const char* const r = p + 3;
        if (r == end || static_cast<unsigned char>(*r) < 0x80) {
          width += w;
          p = r;
          done = true;
        }
        if (done) {
          ahead = 0;
          continue;
        }
        // The character at p is followed by one of another kind (and four
        // bytes are left from p on still): the steps below take it.
      }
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

// The last character of UTF-8 text, as LastOfSjis tells it.
[[gnu::always_inline]] inline LastCharacter LastOfUtf8(std::string_view body) {
  size_t start = body.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(body[start]) & 0xC0) == 0x80) --start;
  const std::string_view last = body.substr(start);
  const unsigned char b = static_cast<unsigned char>(last[0]);
  if (b < 0x80) return {false, b == '.' || b == '!' || b == '?'};
  return {true, last == "。" || last == "．" || last == "！" || last == "？"};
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
  const size_t n = held_count();
  const size_t skip = quoted_blank_ ? 1 : 0;
  const auto look = [ this, skip ](size_t i) __attribute__((always_inline)) {
    const char* const begin = (i == 0 ? text_.get() : held_[i - 1].stop) + skip;
    const std::string_view line(begin, static_cast<size_t>(held_[i].stop - begin));
    size_t indent = 0;
    if (IsBlank(line[0])) {
      while (indent < line.size() && IsBlank(line[indent])) ++indent;
    }
    const size_t end = static_cast<size_t>(held_[i].end - begin);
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
          // The first cluster's width, as QuickUtf8Width would find it.
          longer = FirstUtf8Cluster(rest, ambiguous_wide_).width > room;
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

void Reflower::Grow(size_t more) {
  const size_t used = this->used();
  if (more > capacity_ - used) {
    const size_t capacity = std::max({capacity_ * 2, used + more, size_t{4096}});
    std::unique_ptr<char[]> text(new char[capacity]);
    if (used > 0) std::memcpy(text.get(), text_.get(), used);
    // The held lines' places move with their bytes.
    for (Held* h = held_.get(); h != held_end_; ++h) {
      h->stop = text.get() + (h->stop - text_.get());
      h->end = text.get() + (h->end - text_.get());
    }
    text_ = std::move(text);
    capacity_ = capacity;
    limit_ = text_.get() + std::min(capacity, kMaxHeldBytes);
  }
  if (held_end_ == held_limit_) {
    const size_t count = held_count();
    const size_t room = std::max(count * 2, size_t{256});
    std::unique_ptr<Held[]> held(new Held[room]);
    if (count > 0) std::memcpy(held.get(), held_.get(), count * sizeof(Held));
    held_ = std::move(held);
    held_end_ = held_.get() + count;
    held_limit_ = held_.get() + room;
  }
}

std::span<const Reflower::Piece> Reflower::PiecesOfOthers(int64_t longest) {
  pieces_.clear();
  const size_t n = held_count();
  if (n < 2 || longest < kMinWrapWidth) {
    for (size_t i = 0; i < n; ++i) pieces_.push_back({HeldLine(i), Piece::kLine});
  } else {
    HandUtf8(n);
  }
  return pieces_;
}

void Reflower::HandUtf8(size_t n) {
  int64_t longest = 0;
  widths_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const char* const begin = Begin(i);
    widths_[i] = QuickUtf8Width(
        std::string_view(begin, static_cast<size_t>(held_[i].end - begin)), ambiguous_wide_);
    longest = std::max(longest, widths_[i]);
  }
  if (longest < kMinWrapWidth) {
    for (size_t i = 0; i < n; ++i) pieces_.push_back({HeldLine(i), Piece::kLine});
  } else {
    Join<true>(longest);
  }
}

}  // namespace quillox
