#include "engine/unicode_width.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <array>
#include <cstring>
#include <memory>

namespace quillox {

namespace {

constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kSoftHyphen = 0x00AD;

using unicode_props::kAlwaysBreaks;
using unicode_props::kMayJoinNext;
using unicode_props::kPrepend;

// Columns of one character on a fixed-pitch screen, from its general
// category, grapheme break class and East Asian Width: marks, format
// characters and the medial and final jamo of Hangul take none; wide and
// full-width characters two; ambiguous ones one or two; everything else,
// control characters and spacing marks (U+093F, U+0BBE) among them, one.
int32_t WidthFrom(char32_t cp, int32_t category, int32_t gcb, int32_t east_asian,
                  bool ambiguous_wide) {
  // The soft hyphen is a format character that terminals draw as a hyphen.
  if (category == U_CONTROL_CHAR || cp == kSoftHyphen) return 1;
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
      category == U_FORMAT_CHAR) {
    return 0;
  }
  if (gcb == U_GCB_V || gcb == U_GCB_T) return 0;
  switch (east_asian) {
    case U_EA_WIDE:
    case U_EA_FULLWIDTH:
      return 2;
    case U_EA_AMBIGUOUS:
      return ambiguous_wide ? 2 : 1;
    default:
      return 1;
  }
}

// The grapheme break classes that decide without looking further: a
// cluster always ends before a character of class Other, Control, CR or LF,
// unless the character before it is a prepended mark, or an extending
// character or joiner (after which an Indic consonant may join a
// conjunct, and an emoji a sequence).
uint8_t BreakFlagsFrom(int32_t gcb) {
  uint8_t flags = 0;
  if (gcb == U_GCB_OTHER || gcb == U_GCB_CONTROL || gcb == U_GCB_CR || gcb == U_GCB_LF) {
    flags |= kAlwaysBreaks;
  }
  if (gcb == U_GCB_PREPEND) flags |= kPrepend;
  if (gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ) flags |= kMayJoinNext;
  return flags;
}

int32_t GraphemeBreakOf(char32_t cp) {
  return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

int32_t WidthOf(char32_t cp, bool ambiguous_wide) {
  const UChar32 c = static_cast<UChar32>(cp);
  return WidthFrom(cp, u_charType(c), GraphemeBreakOf(cp),
                   u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH), ambiguous_wide);
}

uint8_t BreakFlags(char32_t cp) { return BreakFlagsFrom(GraphemeBreakOf(cp)); }

const std::array<uint8_t, 0x10000>& BmpTable() {
  static const std::array<uint8_t, 0x10000> table = [] {
    std::array<uint8_t, 0x10000> t{};
    for (UChar32 cp = 0; cp < 0x10000; ++cp) {
      const int32_t category = u_charType(cp);
      const int32_t gcb = u_getIntPropertyValue(cp, UCHAR_GRAPHEME_CLUSTER_BREAK);
      const int32_t east_asian = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
      const char32_t c = static_cast<char32_t>(cp);
      const int32_t narrow = WidthFrom(c, category, gcb, east_asian, false);
      const int32_t wide = WidthFrom(c, category, gcb, east_asian, true);
      t[static_cast<size_t>(cp)] = static_cast<uint8_t>(narrow | wide << 2 | BreakFlagsFrom(gcb));
    }
    return t;
  }();
  return table;
}

bool IsRegional(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
bool IsSkinTone(char32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }

// Characters that the glyph of an emoji sequence takes in: whatever
// follows a zero-width joiner, and a skin-tone modifier after a character
// that takes one. A modifier after any other character is drawn on its own.
bool JoinsWithoutWidth(char32_t prev, char32_t next) {
  if (prev == kZeroWidthJoiner) return true;
  return IsSkinTone(next) &&
         u_hasBinaryProperty(static_cast<UChar32>(prev), UCHAR_EMOJI_MODIFIER_BASE);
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

// ICU's grapheme cluster iterator, opened once. The engine runs one job at
// a time on one thread; each thread that formats gets its own.
struct BreakIteratorCloser {
  void operator()(UBreakIterator* bi) const { ubrk_close(bi); }
};

UBreakIterator* CharacterBreaks() {
  thread_local const std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(U_SUCCESS(status) ? bi : nullptr);
  }();
  return iterator.get();
}

// The length in bytes of the grapheme cluster at the start of [p, end) as
// ICU finds it (the rules of Unicode 15.1, Indic conjuncts included), or 0
// when ICU cannot tell.
size_t IcuClusterLength(const char* p, const char* end) {
  UBreakIterator* bi = CharacterBreaks();
  if (bi == nullptr) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUTF8(&text, p, end - p, &status);
  ubrk_setUText(bi, &text, &status);
  const int32_t boundary = U_SUCCESS(status) ? ubrk_following(bi, 0) : UBRK_DONE;
  utext_close(&text);
  return boundary == UBRK_DONE || boundary <= 0 ? 0 : static_cast<size_t>(boundary);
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
  const char* q = p + first.length;
  if (q == end) return c;
  const CodePoint second = Decode(q, end);
  // Most characters are clusters of their own; only the others need ICU.
  if (second.length == 0 || ((Flags(bmp, second.cp) & kAlwaysBreaks) &&
                             !(Flags(bmp, first.cp) & (kPrepend | kMayJoinNext)))) {
    return c;
  }
  const size_t icu = IcuClusterLength(p, end);
  const char* cluster_end = icu > c.length ? p + icu : q;
  char32_t prev = first.cp;
  // A byte that is not UTF-8 ends the cluster before it, whatever ICU
  // (which reads it as U+FFFD) found.
  while (q < cluster_end) {
    const CodePoint next = Decode(q, end);
    if (next.length == 0) break;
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

size_t Utf8LengthBeforeExtenders(std::string_view text) {
  const std::array<uint8_t, 0x10000>& bmp = BmpTable();
  const char* p = text.data();
  const char* end = p + text.size();
  size_t keep = text.size();
  size_t at = 0;
  while (p < end) {
    const CodePoint c = Decode(p, end);
    if (c.length == 0) return text.size();
    if (!(Flags(bmp, c.cp) & kMayJoinNext)) keep = at + static_cast<size_t>(c.length);
    at += static_cast<size_t>(c.length);
    p += c.length;
  }
  return keep;
}

bool Utf8ComposedDiffers(std::string_view text, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status) || text.size() > 256) return false;
  UChar in[256];
  int32_t in_length = 0;
  u_strFromUTF8(in, 256, &in_length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status) || in_length > 256) return false;
  if (unorm2_quickCheck(nfc, in, in_length, &status) == UNORM_YES) return false;
  UChar composed[256];
  const int32_t composed_length = unorm2_normalize(nfc, in, in_length, composed, 256, &status);
  if (U_FAILURE(status)) return false;
  char bytes[1024];
  int32_t byte_length = 0;
  u_strToUTF8(bytes, sizeof bytes, &byte_length, composed, composed_length, &status);
  if (U_FAILURE(status) || byte_length > static_cast<int32_t>(sizeof bytes)) return false;
  out.assign(bytes, static_cast<size_t>(byte_length));
  return out != text;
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
