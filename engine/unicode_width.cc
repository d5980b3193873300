#include "engine/unicode_width.h"

#include <unicode/uchar.h>
#include <utf8proc.h>

#include <array>
#include <cstring>

namespace quillox {

namespace {

constexpr char32_t kEmojiPresentation = 0xFE0F;

using unicode_props::kAlwaysBreaks;
using unicode_props::kPrepend;

int32_t WidthOf(char32_t cp, bool ambiguous_wide) {
  const utf8proc_property_t* p = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp));
  if (p->category == UTF8PROC_CATEGORY_CC) return 1;
  const int32_t w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
  if (w == 1 && ambiguous_wide &&
      u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_EAST_ASIAN_WIDTH) == U_EA_AMBIGUOUS) {
    return 2;
  }
  return w;
}

uint8_t BreakFlags(char32_t cp) {
  const int bc = utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass;
  uint8_t flags = 0;
  if (bc == UTF8PROC_BOUNDCLASS_OTHER || bc == UTF8PROC_BOUNDCLASS_CONTROL ||
      bc == UTF8PROC_BOUNDCLASS_CR || bc == UTF8PROC_BOUNDCLASS_LF) {
    flags |= kAlwaysBreaks;
  }
  if (bc == UTF8PROC_BOUNDCLASS_PREPEND) flags |= kPrepend;
  return flags;
}

const std::array<uint8_t, 0x10000>& BmpTable() {
  static const std::array<uint8_t, 0x10000> table = [] {
    std::array<uint8_t, 0x10000> t{};
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      t[cp] = static_cast<uint8_t>(WidthOf(cp, false) | WidthOf(cp, true) << 2 | BreakFlags(cp));
    }
    return t;
  }();
  return table;
}

// Characters of an emoji sequence that the glyph of the sequence takes in:
// whatever follows a zero-width joiner, and a skin-tone modifier. A flag of
// two regional indicators is two columns.
bool IsRegional(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool JoinsWithoutWidth(char32_t prev, char32_t next) {
  return prev == 0x200D || (next >= 0x1F3FB && next <= 0x1F3FF);
}

struct CodePoint {
  char32_t cp;
  int length;  // 0: not valid UTF-8
};

CodePoint Decode(const char* p, const char* end) {
  char32_t cp = 0;
  const int n = DecodeUtf8(p, end, &cp);
  return {cp, n};
}

uint8_t Flags(const std::array<uint8_t, 0x10000>& bmp, char32_t cp) {
  return cp < 0x10000 ? bmp[cp] : BreakFlags(cp);
}

int32_t Width(const std::array<uint8_t, 0x10000>& bmp, char32_t cp, bool ambiguous_wide) {
  if (cp < 0x10000) return (bmp[cp] >> (ambiguous_wide ? 2 : 0)) & 3;
  return WidthOf(cp, ambiguous_wide);
}

}  // namespace

const uint8_t* BmpProperties() { return BmpTable().data(); }

const uint8_t* BmpBlockProperties() {
  static const std::array<uint8_t, 256> blocks = [] {
    const std::array<uint8_t, 0x10000>& t = BmpTable();
    std::array<uint8_t, 256> b{};
    for (size_t block = 0; block < 256; ++block) {
      b[block] = t[block << 8];
      for (size_t i = 1; i < 256; ++i) {
        if (t[block << 8 | i] != b[block]) b[block] = kMixedBlock;
      }
    }
    return b;
  }();
  return blocks.data();
}

Utf8Cluster NextUtf8Cluster(const char* p, const char* end, bool ambiguous_wide) {
  const std::array<uint8_t, 0x10000>& bmp = BmpTable();
  const CodePoint first = Decode(p, end);
  if (first.length == 0) return {1, 1, false};
  Utf8Cluster c{static_cast<size_t>(first.length), Width(bmp, first.cp, ambiguous_wide), true};
  char32_t prev = first.cp;
  utf8proc_int32_t state = 0;
  for (const char* q = p + first.length; q < end;) {
    const CodePoint next = Decode(q, end);
    if (next.length == 0) break;
    if ((Flags(bmp, next.cp) & kAlwaysBreaks) && !(Flags(bmp, prev) & kPrepend)) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                         static_cast<utf8proc_int32_t>(next.cp), &state)) {
      break;
    }
    if (next.cp == kEmojiPresentation || (IsRegional(prev) && IsRegional(next.cp))) {
      // The emoji form of a character, and a flag, are drawn wide.
      if (c.width < 2) c.width = 2;
    } else if (!JoinsWithoutWidth(prev, next.cp)) {
      c.width += Width(bmp, next.cp, ambiguous_wide);
    }
    c.length += static_cast<size_t>(next.length);
    q += next.length;
    prev = next.cp;
  }
  return c;
}

int64_t Utf8TextWidth(std::string_view text, bool ambiguous_wide) {
  int64_t width = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80 &&
        (p + 1 == end || static_cast<unsigned char>(p[1]) < 0x80)) {
      ++width;
      ++p;
      continue;
    }
    const Utf8Cluster c = NextUtf8Cluster(p, end, ambiguous_wide);
    width += c.width;
    p += c.length;
  }
  return width;
}

}  // namespace quillox
