// The fill loop of the line wrapper, written once for both encodings.
//
// The loop knows the rules (fill while the line stays within rp, hold
// tokens that must not end a line, hang tokens that must not begin one,
// the last token never starts a line of its own, the length checks); the
// encoding says what a token is, how wide it is, how a line is built and
// how a stretch of plain tokens is taken in one step. Internal to the
// wrapper: included by engine/wrapper.cc and engine/wrapper_utf8.cc only.
//
// An encoding `Text` provides:
//   Token                   with `text` (a view into lineBuf), Width() and
//                           Extend(next) (next follows it in lineBuf);
//   Line                    built on a std::string: Reset(prefix, width),
//                           Width(), Append(token), AppendExpanded(token,
//                           tabs), WriteTrimmed(out) returning the width;
//   Read(pos)               the token at pos, moving pos past it;
//   PrefixWidth(text)       the columns of a prefix;
//   MustNotEnd/MustNotBegin the prohibited lists;
//   TakeStretch(line, pos, room)
//                           appends the plain tokens from pos that fit in
//                           room columns (those that would go the ordinary
//                           way of the fill loop, each appended as it is)
//                           and moves pos past them;
//   TakeStretchBefore(line, pos, room, stop)
//                           the same, stopping before byte `stop` (where a
//                           link begins);
//   ReadLink(begin, end, pos)
//                           the bytes [begin, end) of the line (a link:
//                           ASCII, with what the encoding joins to its last
//                           character) as one token, moving pos past it;
//   IsBlank(token)          a blank, a tab or a full-width space;
//   kWidthIsBytes           whether every token and the line are as many
//                           columns wide as they have bytes.
//
// The layout options change the loop only where they are on: KeepUrls
// reads a link (engine/links.h, found before the line is filled) as one
// token, CleanBreaks drops the blanks at a break and
// places a token too long for an empty line on that line.
#ifndef QUILLOX_ENGINE_WRAP_FILL_H_
#define QUILLOX_ENGINE_WRAP_FILL_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/dbcs.h"
#include "engine/links.h"
#include "engine/message_texts.h"
#include "engine/messages.h"
#include "engine/reader.h"
#include "engine/run_state.h"
#include "engine/wrapper.h"

namespace quillox::internal {

// `text` without its trailing blanks and tabs (TrimRightBlanks), inline:
// every output line is trimmed, and most end in no blank at all.
[[gnu::always_inline]] inline std::string_view WithoutTrailingBlanks(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return text.substr(0, n);
}

// The position after the blanks from `pos` on. Out of line: breaks at a
// blank are few, and a second copy of the reader in the fill loop costs
// the loop registers.
template <class Text>
[[gnu::noinline]] size_t PastBlanks(Text& text, size_t pos) {
  for (;;) {
    size_t ahead = pos;
    if (!text.IsBlank(text.Read(ahead))) return pos;
    pos = ahead;
  }
}

// Where the fill loop learns whether CleanBreaks is on: it is off, on, or
// looked up in the job at each break (the option acts only at breaks).
enum CleanBreaksIn { kCleanOff, kCleanOn, kCleanFromJob };

// Inlined into each encoding's wrapper, so that the encoding's state
// (views of the line, the lists, flags) stays in registers. `kUrls` puts
// in the code of KeepUrls: a job without it (and a KeepUrls line that
// holds no link) is filled by the loop without that code. `kClean` says
// whether the code of CleanBreaks is there, or there with a look at the
// job. The loop carries no state of its own for CleanBreaks: a flag that
// lives through the loop costs the plain loop registers in every round.
template <CleanBreaksIn kClean, bool kUrls, class Text>
[[gnu::always_inline]] inline void FillLinesOf(Engine& e, PostRunState& s, Text& text) {
  using Token = typename Text::Token;
  const iniT& ini = e.curIni;
  const char* buf = e.lineBuf.c_str();
  const int64_t rp = ini.rp;

  // The first line's prefix: indentation, then marks or the number.
  std::string& first = e.wrap.prefix;
  // Most paragraphs have none (the call would only clear it).
  if (s.level == 0 && s.quoteDepth == 0 && !s.numPending) {
    first.clear();
  } else {
    BuildFirstPrefix(e, s, first);
  }
  const int64_t prefix_width = text.PrefixWidth(first);
  typename Text::Line line(e.wrap.line);
  line.Reset(first, prefix_width);
  // Continuation lines start under the text after a number (as many blanks
  // as the first prefix has columns); otherwise they repeat the
  // indentation and the marks.
  if (s.numPending) first.assign(static_cast<size_t>(prefix_width), ' ');
  const std::string_view prefix = first;

  // `held` and `tok` are views into lineBuf. Held tokens are always read
  // one after another, so they form one contiguous stretch.
  Token held{};
  Token tok{};
  size_t pos = 1;

  constexpr bool keep_urls = kUrls;
  // With KeepUrls the line's links (found beforehand, in order) are read
  // as whole tokens, and no stretch of plain tokens runs into one.
  const LinkSpan* link = nullptr;
  const LinkSpan* const links_end = e.wrap.links.data() + e.wrap.links.size();
  // The byte where the next link begins, SIZE_MAX after the last one. It
  // moves on only when the reader has come to it or (a link that a token
  // before it covered, which only a UTF-8 cluster can do) gone past it, so
  // most tokens cost one comparison.
  size_t next_begin = SIZE_MAX;
  if constexpr (keep_urls) {
    link = e.wrap.links.data();
    if (link != links_end) next_begin = link->begin;
  }
  const auto pass_covered = [&] {
    while (link != links_end && link->begin < pos - 1) ++link;
    next_begin = link != links_end ? link->begin : SIZE_MAX;
  };
  const auto next_link = [&]() -> size_t {
    if (next_begin < pos - 1) [[unlikely]] {
      pass_covered();
    }
    return next_begin;
  };
  const auto read = [&]() -> Token {
    if constexpr (keep_urls) {
      if (next_begin <= pos - 1) [[unlikely]] {
        if (next_begin != pos - 1) pass_covered();
        if (next_begin == pos - 1) {
          const LinkSpan l = *link++;
          next_begin = link != links_end ? link->begin : SIZE_MAX;
          return text.ReadLink(l.begin, l.end, pos);
        }
      }
    }
    return text.Read(pos);
  };
  const auto clean = [&] {
    return kClean == kCleanFromJob ? e.layout.CleanBreaks : kClean == kCleanOn;
  };
  // Whether the line holds nothing but the prefix (held tokens are not in
  // it yet): every token placed adds bytes to it.
  // Where a token is as wide as its bytes, that is the width the line is
  // tested for anyway.
  const auto bare = [&] {
    if constexpr (Text::kWidthIsBytes) {
      return line.Width() == prefix_width;
    } else {
      return line.Bytes() == prefix.size();
    }
  };

  for (;;) {
    tok = read();
    // Fill while the line stays within rp; with CleanBreaks a token too
    // long for the empty line is placed on it rather than after it.
    while (!IsEndMarker(tok.text) &&
           (line.Width() + held.Width() + tok.Width() <= rp || (clean() && bare()))) {
      if (text.MustNotEnd(tok)) {
        held.Extend(tok);
      } else {
        line.Append(held);
        held = {};
        line.AppendExpanded(tok, ini.tabs);
        // Most tokens are appended as they are: take the stretch of them
        // that fits in one step. Each goes exactly the way of this loop.
        if constexpr (keep_urls) {
          text.TakeStretchBefore(line, pos, rp - line.Width(), next_link());
        } else {
          text.TakeStretch(line, pos, rp - line.Width());
        }
      }
      tok = read();
    }
    if (held.text.empty() && !IsEndMarker(tok.text) && text.MustNotBegin(tok)) {
      // Hang: head-prohibited characters stay on this line.
      do {
        line.AppendExpanded(tok, ini.tabs);
        tok = read();
      } while (!IsEndMarker(tok.text) && text.MustNotBegin(tok));
    } else if (IsEndMarker(tok.text)) {
      line.Append(held);
      held = {};
      tok = {};
    }
    // The last token of an input line never starts an output line of its
    // own.
    if (AtEndMarker(buf, pos) && !IsEndMarker(tok.text)) {
      line.Append(held);
      line.Append(tok);
      held = {};
      tok = {};
    }

    const int64_t width = line.WriteTrimmed(e.outFile);
    ++s.outLine;
    if (width >= rp + ini.rpa) {
      ReportMessage(e, texts::kLineTooLong, e.jobName, s.inLine, s.outLine);
    } else if (!tok.text.empty() && width <= rp - ini.rpm) {
      ReportMessage(e, texts::kLineTooShort, e.jobName, s.inLine, s.outLine);
    }
    PumpMessages(e);
    if (AtEndMarker(buf, pos)) break;

    if (clean() && held.text.empty() && text.IsBlank(tok)) {
      // The blank that was the break, and the blanks after it, start no
      // line; blanks that end the input line are dropped with them.
      tok = {};
      pos = PastBlanks(text, pos);
      if (AtEndMarker(buf, pos)) break;
    }
    // The next line starts with the prefix, the held tokens and the carried
    // token, as they are (a carried tab stays a tab).
    line.Reset(prefix, prefix_width);
    line.Append(held);
    line.Append(tok);
    held = {};
  }
  s.numPending = false;
}

// The loop with the layout options, out of line: its code stays out of the
// plain loop's way, and the plain loop's encoding object never has its
// address taken (it would be read back from memory after every call).
// Everything it calls is inlined into it (flatten): half a million
// instructions fewer on the 2 MB bench slice with KeepUrls and CleanBreaks.
template <bool kClean, bool kUrls, class Text, class... Args>
[[gnu::noinline, gnu::flatten]] Text FillLinesWithLayout(Engine& e, PostRunState& s, const Args&... args) {
  Text text(args...);
  FillLinesOf<kClean ? kCleanOn : kCleanOff, kUrls>(e, s, text);
  return text;
}

// Whether the line in lineBuf (of at most `length` bytes) fits on its first
// output line whatever its tokens: then no break falls in it, and KeepUrls,
// which acts at breaks, leaves it as the plain loop lays it out. A token is
// at most as many columns wide as it has bytes, but for a tab; the first
// line's prefix is the indentation, the quotation marks (at most a byte a
// column) or a pending number.
inline bool FitsOnOneLine(const Engine& e, const PostRunState& s, size_t length) {
  const iniT& ini = e.curIni;
  // Most lines of a paragraph are longer than a line on their own.
  if (static_cast<int64_t>(length) > ini.rp) return false;
  // Most of the others have no prefix.
  int64_t widest = static_cast<int64_t>(length);
  if (s.level != 0 || s.quoteDepth != 0 || s.numPending) {
    const int64_t indent = std::max<int64_t>(0, int64_t{s.level} * ini.inds);
    const int64_t marks = std::max<int64_t>(0, s.quoteDepth) * static_cast<int64_t>(ini.refs.size());
    // "N. " with the widest 32-bit number, "-2147483648. ".
    constexpr int64_t kNumberWidth = 13;
    const int64_t number = s.numPending ? kNumberWidth : 0;
    widest += indent + marks + number;
  }
  if (widest > ini.rp) return false;
  // A tab is at most `tabs` columns wide (one when tabs is below 1): a line
  // that would fit were each of its bytes a tab needs no look for one.
  const int64_t tab_growth = std::max<int64_t>(ini.tabs, 1) - 1;
  if (widest + static_cast<int64_t>(length) * tab_growth <= ini.rp) return true;
  return std::memchr(e.lineBuf.data(), '\t', length) == nullptr;
}

// Where FillLines learns whether KeepUrls is on: it is off, on, or looked
// up in the job for each line.
enum KeepUrlsIn { kUrlsOff, kUrlsOn, kUrlsFromJob };

// Formats the line in lineBuf with an encoding object made from `args`,
// and returns that object as the loop left it. `kClean` and `kUrls`: the
// job's CleanBreaks and KeepUrls, known to the caller or looked up (see
// FillLinesOf). A wrapper that knows KeepUrls is off has none of its code
// around its loop.
template <CleanBreaksIn kClean, KeepUrlsIn kUrls, class Text, class... Args>
[[gnu::always_inline]] inline Text FillLines(Engine& e, PostRunState& s, const Args&... args) {
  if (kUrls == kUrlsOn || (kUrls == kUrlsFromJob && e.layout.KeepUrls)) {
    const char* buf = e.lineBuf.c_str();
    // The line ends at the first zero byte, at the latest at the one that
    // ends lineBuf: what lies after an earlier one is never read.
    const size_t length = e.lineBuf.size() - 1;
    // The loop with the link checks only for a line that holds a link.
    // An empty line, of which texts hold many, is told first, before
    // anything else is loaded, by the byte the wrapper looks at first
    // anyway (a line that begins with a zero byte is empty to the reader).
    if (buf[0] != '\0' && !FitsOnOneLine(e, s, length)) {
      FindLinks(buf, length, LineEnd(e), e.utf8, e.ambiguousWide, e.wrap.links);
      if (!e.wrap.links.empty()) {
        const bool clean = kClean == kCleanFromJob ? e.layout.CleanBreaks : kClean == kCleanOn;
        return clean ? FillLinesWithLayout<true, true, Text>(e, s, args...)
                     : FillLinesWithLayout<false, true, Text>(e, s, args...);
      }
    }
  }
  Text text(args...);
  FillLinesOf<kClean, false>(e, s, text);
  return text;
}

}  // namespace quillox::internal

#endif  // QUILLOX_ENGINE_WRAP_FILL_H_
