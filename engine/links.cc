#include "engine/links.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "base/dbcs.h"
#include "engine/reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// A 32-byte look on processors that have AVX2, chosen when the program
// runs; GCC and Clang build it for x86-64 whatever the target.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLOX_LINKS_AVX2 1
#include <immintrin.h>
#endif

namespace quillox {

namespace {

#if defined(QUILLOX_LINKS_AVX2)
// Asked once when the program starts (the features are read first, as
// this may run before other constructors), not at every line. The AVX2
// code also uses BMI1 and BMI2, which processors with AVX2 have.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") &&
                                                 __builtin_cpu_supports("bmi") &&
                                                 __builtin_cpu_supports("bmi2"));
#endif

using link_bytes::IsAlnum;
using link_bytes::kClass;
constexpr unsigned char kLinkChar = link_bytes::kChar;
constexpr unsigned char kMarker = link_bytes::kMarker;

constexpr bool IsLocalPartChar(unsigned char c) {
  return IsAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

constexpr size_t kNpos = std::string_view::npos;

// What one pass over a run of link characters finds, and the questions the
// link rules ask of it (IsLinkRun), positions counted from the run's start.
struct RunFacts {
  std::string_view run;
  size_t scheme = kNpos;      // the first "://"
  size_t at = kNpos;          // the first "@"
  size_t separators = 0;      // "/" and "\\" (asked only whether one, or two or more)
  bool two_segments = false;  // a second separator or later with a character before it
  bool segment = false;       // a character after the last separator
  bool marker = false;        // ":", "@", "/" or "\\"

  size_t Scheme() const { return scheme; }
  // Where the letters and digits right before `sep` begin.
  size_t LettersBefore(size_t sep) const {
    size_t s = sep;
    while (s > 0 && IsAlnum(static_cast<unsigned char>(run[s - 1]))) --s;
    return s;
  }
  size_t At() const { return at; }
  // Whether everything before `at` may stand in an address's local part.
  bool LocalBefore(size_t at_pos) const {
    for (size_t i = 0; i < at_pos; ++i) {
      if (!IsLocalPartChar(static_cast<unsigned char>(run[i]))) return false;
    }
    return true;
  }
  size_t DotFrom(size_t from) const { return run.find('.', from); }
  size_t Separators() const { return separators; }
  bool TwoSegments() const { return two_segments; }
  bool SegmentAtEnd() const { return segment; }
};

RunFacts ReadRun(std::string_view rest) {
  RunFacts f;
  const size_t n = rest.size();
  size_t i = 0;
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    const unsigned char k = kClass[c];
    if (!(k & kLinkChar)) break;
    if (!(k & kMarker)) {
      f.segment = true;
      continue;
    }
    f.marker = true;
    if (c == '/' || c == '\\') {
      ++f.separators;
      if (f.segment && f.separators >= 2) f.two_segments = true;
      f.segment = false;
      continue;
    }
    f.segment = true;
    if (c == '@') {
      if (f.at == kNpos) f.at = i;
    } else if (f.scheme == kNpos && i + 2 < n && rest[i + 1] == '/' && rest[i + 2] == '/') {
      f.scheme = i;
    }
  }
  f.run = rest.substr(0, i);
  return f;
}

// Whether the run `run` begins with one of the schemes that need no "//"
// (or "www.") and goes on after it.
bool StartsWithSchemeWord(std::string_view run) {
  const auto is = [run](std::string_view scheme) {
    return run.size() > scheme.size() && StartsWithNoCase(run, scheme);
  };
  switch (Lower(run[0])) {
    case 'h':
      return is("http:") || is("https:");
    case 'f':
      return is("ftp:") || is("ftps:") || is("file:");
    case 'm':
      return is("mailto:");
    case 'w':
      return is("www.");
    default:
      return false;
  }
}

// The same, with the quick answer for a run that begins with none of their
// letters (most do) in line.
inline bool StartsWithScheme(std::string_view run) {
  if (run.empty()) return false;
  const char first = static_cast<char>(run[0] | 0x20);
  return (first == 'h' || first == 'f' || first == 'm' || first == 'w') && StartsWithSchemeWord(run);
}

// Whether a link begins at the start of the run `run` that `f` answers for
// (RunFacts, or RunLooks for a token of a long run).
template <class Facts>
bool IsLinkRun(std::string_view run, Facts& f) {
  if (StartsWithScheme(run)) return true;
  // Any scheme written with "://", also after punctuation ("URL:https://"):
  // a link begins at the scheme's letters, so here only when they begin
  // the run.
  const size_t sep = f.Scheme();
  if (sep != kNpos && sep > 0 && sep + 3 < run.size()) {
    const size_t s = f.LettersBefore(sep);
    if (s < sep) return s == 0;
  }
  // An address: a local part from the start of the run, "@", a domain with
  // a dot that is neither its first nor its last character.
  const size_t at = f.At();
  if (at != kNpos && at > 0) {
    const size_t dot = f.DotFrom(at + 1);
    if (dot != kNpos && dot > at + 1 && dot + 1 < run.size() &&
        IsAlnum(static_cast<unsigned char>(run[dot + 1])) && f.LocalBefore(at)) {
      return true;
    }
  }
  // A path: two separators with something between them, or one after a
  // home, current or parent directory or a drive letter.
  if (f.Separators() >= 2 && (f.TwoSegments() || f.SegmentAtEnd())) return true;
  return f.Separators() >= 1 && run.size() >= 3 &&
         (StartsWithNoCase(run, "~/") || StartsWithNoCase(run, "./") ||
          StartsWithNoCase(run, "../") ||
          (IsAlnum(static_cast<unsigned char>(run[0])) && run[1] == ':' &&
           (run[2] == '\\' || run[2] == '/')));
}

// The end of the link [0, end) without the punctuation of the sentence
// after it. The brackets are counted when a closing one is met at the end,
// once, and then as they go: a link that ends in many closing brackets is
// not counted again for each of them. `counts`: "(" less ")" and "[" less
// "]" in the link, when the caller knows them.
size_t TrimLinkEnd(std::string_view link, std::optional<std::pair<int64_t, int64_t>> counts) {
  size_t end = link.size();
  for (;;) {
    if (end == 0) return 0;
    const char c = link[end - 1];
    const bool punctuation =
        c == '.' || c == ',' || c == ':' || c == ';' || c == '!' || c == '?' || c == '\'';
    if (!punctuation) {
      if (c != ')' && c != ']') return end;
      if (!counts) {
        counts.emplace(0, 0);
        for (size_t i = 0; i < end; ++i) {
          counts->first += (link[i] == '(') - (link[i] == ')');
          counts->second += (link[i] == '[') - (link[i] == ']');
        }
      }
      // An unbalanced closing bracket belongs to the sentence.
      if ((c == ')' ? counts->first : counts->second) >= 0) return end;
      (c == ')' ? counts->first : counts->second) += 1;
    }
    --end;
  }
}

}  // namespace

namespace {

// The length of the link that begins at the start of the run `f` answers
// for, or 0.
size_t LinkLengthOf(const RunFacts& f) {
  // Only a run with a scheme's colon, an "@" or a separator, or one that
  // begins with "www.", can hold a link.
  if (!f.marker && !StartsWithNoCase(f.run, "www.")) return 0;
  if (!IsLinkRun(f.run, f)) return 0;
  // Most links end in a letter, a digit or a separator, which stays.
  const unsigned char last = static_cast<unsigned char>(f.run.back());
  if (IsAlnum(last) || last == '/') return f.run.size();
  return TrimLinkEnd(f.run, std::nullopt);
}

#if defined(__SSE2__)
// The facts of the run of link characters `run` (of at most 64 bytes), from
// the bits of its "/", "\\", "@" and ":" (bit i for run[i]): what ReadRun
// finds reading it byte by byte.
RunFacts FactsOfMarks(std::string_view run, uint64_t slashes, uint64_t backslashes, uint64_t ats,
                      uint64_t colons) {
  RunFacts f;
  f.run = run;
  const uint64_t separators = slashes | backslashes;
  f.marker = (separators | ats | colons) != 0;
  if (ats != 0) f.at = static_cast<size_t>(__builtin_ctzll(ats));
  // A colon with "//" after it (its bits stand within the run).
  const uint64_t schemes = colons & (slashes >> 1) & (slashes >> 2);
  if (schemes != 0) f.scheme = static_cast<size_t>(__builtin_ctzll(schemes));
  if (separators != 0) {
    // Counted as far as the rules ask: one, or two and more.
    f.separators = (separators & (separators - 1)) != 0 ? 2 : 1;
    // A character stands between two of them unless all the bytes from the
    // first to the last are separators.
    const uint64_t from_first = separators >> __builtin_ctzll(separators);
    f.two_segments = (from_first & (from_first + 1)) != 0;
  }
  f.segment = !((separators >> (run.size() - 1)) & 1);
  return f;
}

// LinkLengthOf(FactsOfMarks(...)), with the answer for the most common
// runs found from the bits and a short look: a path of two segments or
// more, a run with one separator that nothing else makes a link, and an
// address.
inline size_t LinkLengthOfMarks(std::string_view run, uint64_t slashes, uint64_t backslashes,
                                uint64_t ats, uint64_t colons) {
  const uint64_t separators = slashes | backslashes;
  const bool more_than_one = (separators & (separators - 1)) != 0;
  if (more_than_one && (colons & (slashes >> 1) & (slashes >> 2)) == 0) {
    // No "://" that could begin a link later in the run: with a character
    // between two separators or after the last one, a path (IsLinkRun).
    const uint64_t from_first = separators >> __builtin_ctzll(separators);
    if ((from_first & (from_first + 1)) != 0 || !((separators >> (run.size() - 1)) & 1)) {
      const unsigned char last = static_cast<unsigned char>(run.back());
      if (IsAlnum(last) || last == '/') return run.size();
      return TrimLinkEnd(run, std::nullopt);
    }
  } else if (separators != 0 && !more_than_one && (ats | colons) == 0) {
    // One separator and neither "@" nor ":" (no scheme, address or drive):
    // a link only after "~", "." or in a run that begins with "www.".
    const char first = run[0];
    if (first != '~' && first != '.' && (first | 0x20) != 'w') return 0;
  } else if ((separators | colons) == 0 && ats != 0 && (run[0] | 0x20) != 'w') {
    // An "@" without separators or ":" (no scheme, "www." or path): an
    // address, as IsLinkRun reads it, or nothing.
    const size_t at = static_cast<size_t>(__builtin_ctzll(ats));
    if (at == 0) return 0;
    size_t dot = at + 1;
    while (dot < run.size() && run[dot] != '.') ++dot;
    if (dot == at + 1 || dot + 1 >= run.size() ||
        !IsAlnum(static_cast<unsigned char>(run[dot + 1]))) {
      return 0;
    }
    for (size_t i = 0; i < at; ++i) {
      if (!IsLocalPartChar(static_cast<unsigned char>(run[i]))) return 0;
    }
    const unsigned char last = static_cast<unsigned char>(run.back());
    if (IsAlnum(last) || last == '/') return run.size();
    return TrimLinkEnd(run, std::nullopt);
  }
  return LinkLengthOf(FactsOfMarks(run, slashes, backslashes, ats, colons));
}

// The bits of `c` in the bytes of `pieces`.
template <size_t kPieces>
inline uint64_t BitsOf(const __m128i (&pieces)[kPieces], char c) {
  const __m128i b = _mm_set1_epi8(c);
  uint64_t bits = 0;
  for (size_t k = 0; k < kPieces; ++k) {
    bits |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(pieces[k], b)))} << (16 * k);
  }
  return bits;
}

#if defined(QUILLOX_LINKS_AVX2)
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Thirty-two of each of the bytes a link needs, compared with the bytes of
// a run.
struct alignas(32) MarkBytes {
  char slash[32], backslash[32], at[32], colon[32], dot[32];
};
constexpr MarkBytes kMarkBytes = [] {
  MarkBytes m{};
  for (int i = 0; i < 32; ++i) {
    m.slash[i] = '/';
    m.backslash[i] = '\\';
    m.at[i] = '@';
    m.colon[i] = ':';
    m.dot[i] = '.';
  }
  return m;
}();

// The tables of the link characters that may not stand in an address's
// local part (IsLocalPartChar), by the high and the low half of a byte as
// for NonLinkBits32: a byte is one when the entries of its halves share a
// bit.
struct alignas(32) NotLocalTables {
  char high[32], low[32], nibble[32];
};
constexpr NotLocalTables kNotLocalTables = [] {
  NotLocalTables t{};
  for (int c = 0x21; c < 0x80; ++c) {
    if (!(kClass[c] & kLinkChar) || IsLocalPartChar(static_cast<unsigned char>(c))) continue;
    // Each high half of them has a bit of its own (2, 3, 4, 5 and 7).
    const char bit = static_cast<char>(1 << (c >> 4));
    for (int k : {c >> 4, (c >> 4) + 16}) t.high[k] = bit;
    for (int k : {c & 15, (c & 15) + 16}) t.low[k] = static_cast<char>(t.low[k] | bit);
  }
  for (char& n : t.nibble) n = 0x0F;
  return t;
}();

// The length of the address that the run of link characters `run` (of up
// to 32 bytes) is, from the bits of its bytes in the look `v` (bit i for
// run[i] after `shift`, `keep` its bits): what LinkLengthOfMarks finds for
// a run with an "@" (its first at `at`, not 0), no separator, no ":" and
// no "w" at its start.
[[gnu::target("avx2,bmi,bmi2"), gnu::always_inline]] inline size_t AddressLengthAvx2(
    std::string_view run, __m256i v, size_t shift, uint64_t keep, size_t at, uint64_t dots) {
  // The domain's first full stop, which may be neither its first byte nor
  // its last, and a letter or digit after it.
  const uint64_t after = dots >> (at + 1);
  if (after == 0 || (after & 1) != 0) return 0;
  const size_t dot = at + 1 + static_cast<size_t>(__builtin_ctzll(after));
  if (dot + 1 >= run.size() || !IsAlnum(static_cast<unsigned char>(run[dot + 1]))) return 0;
  const NotLocalTables* t = &kNotLocalTables;
  asm("" : "+r"(t));
  const __m256i nibble = Load32(t->nibble);
  const __m256i high =
      _mm256_shuffle_epi8(Load32(t->high), _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  const __m256i low = _mm256_shuffle_epi8(Load32(t->low), _mm256_and_si256(v, nibble));
  const uint64_t not_local = ~static_cast<uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_and_si256(high, low), _mm256_setzero_si256())));
  if (((not_local >> shift) & keep & ((uint64_t{1} << at) - 1)) != 0) return 0;
  const unsigned char last = static_cast<unsigned char>(run.back());
  if (IsAlnum(last) || last == '/') return run.size();
  // The brackets of the whole run, as TrimLinkEnd counts them: what it
  // takes off before a closing bracket is punctuation, no bracket.
  // (No lambda here: it would not be built for AVX2.)
  int64_t counts[4];
  const char brackets[4] = {'(', ')', '[', ']'};
  for (size_t k = 0; k < 4; ++k) {
    const uint64_t bits = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(brackets[k]))));
    counts[k] = __builtin_popcountll((bits >> shift) & keep);
  }
  return TrimLinkEnd(run, std::pair{counts[0] - counts[1], counts[2] - counts[3]});
}

// The bits of the bytes of `pieces` that equal those of `mark`.
template <size_t kPieces>
[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t BitsOf32(
    const __m256i (&pieces)[kPieces], const char* mark) {
  const __m256i m = Load32(mark);
  uint64_t bits = 0;
  for (size_t k = 0; k < kPieces; ++k) {
    bits |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pieces[k], m)))}
            << (32 * k);
  }
  return bits;
}

// LinkLengthInLook<2 * kPieces> on a processor with AVX2.
// REQUIRES: n <= 32 * kPieces <= readable.
template <size_t kPieces>
[[gnu::target("avx2,bmi,bmi2")]] size_t LinkLengthInLookAvx2(const char* buf, size_t readable,
                                                             size_t start, size_t n) {
  constexpr size_t kLook = 32 * kPieces;
  const size_t base = std::min(start, readable - kLook);
  __m256i pieces[kPieces];
  for (size_t k = 0; k < kPieces; ++k) pieces[k] = Load32(buf + base + 32 * k);
  const size_t shift = start - base;
  const uint64_t keep = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  // (No lambda here: it would not be built for AVX2.)
  // The constants are compared from memory (GCC would build each anew).
  const MarkBytes* mp = &kMarkBytes;
  asm("" : "+r"(mp));
  const MarkBytes& m = *mp;
  const std::string_view run(buf + start, n);
  const uint64_t slashes = (BitsOf32(pieces, m.slash) >> shift) & keep;
  const uint64_t backslashes = (BitsOf32(pieces, m.backslash) >> shift) & keep;
  const uint64_t ats = (BitsOf32(pieces, m.at) >> shift) & keep;
  const uint64_t colons = (BitsOf32(pieces, m.colon) >> shift) & keep;
  if constexpr (kPieces == 1) {
    // An address (the branch of LinkLengthOfMarks for a run with an "@"
    // and neither separators nor ":"), from the bits of its full stops and
    // of the bytes a local part may not hold rather than byte by byte.
    if ((slashes | backslashes | colons) == 0 && ats != 0 && (run[0] | 0x20) != 'w') {
      const size_t at = static_cast<size_t>(__builtin_ctzll(ats));
      if (at == 0) return 0;
      return AddressLengthAvx2(run, pieces[0], shift, keep, at,
                               (BitsOf32(pieces, m.dot) >> shift) & keep);
    }
  }
  return LinkLengthOfMarks(run, slashes, backslashes, ats, colons);
}

// The length of the link that the run of link characters [start, start +
// n) of `buf`, which begins with "/" or "\\", is when it is a path as a
// whole: two separators or more with a character between them or after
// the last, and no "://"; its end without the sentence's punctuation. 0
// for any other run. What LinkLengthInLookAvx2 finds for such a run, in
// one look of 32 bytes within the first `readable` of `buf`, or two that
// overlap for a run longer than that.
// REQUIRES: 2 <= n <= 64, 32 <= readable, start + n < readable.
[[gnu::target("avx2,bmi,bmi2")]] size_t PathLengthAvx2(const char* buf, size_t readable,
                                                      size_t start, size_t n) {
  const MarkBytes* mp = &kMarkBytes;
  asm("" : "+r"(mp));
  uint64_t slashes, separators, colons;
  if (n <= 32) {
    const size_t base = std::min(start, readable - 32);
    const __m256i pieces[1] = {Load32(buf + base)};
    const size_t shift = start - base;
    const uint64_t keep = (uint64_t{1} << n) - 1;
    slashes = (BitsOf32(pieces, mp->slash) >> shift) & keep;
    separators = slashes | ((BitsOf32(pieces, mp->backslash) >> shift) & keep);
    colons = (BitsOf32(pieces, mp->colon) >> shift) & keep;
  } else {
    // The run's first and last thirty-two bytes.
    const __m256i first[1] = {Load32(buf + start)};
    const __m256i last[1] = {Load32(buf + start + n - 32)};
    const size_t high = n - 32;
    slashes = BitsOf32(first, mp->slash) | BitsOf32(last, mp->slash) << high;
    separators = slashes | BitsOf32(first, mp->backslash) | BitsOf32(last, mp->backslash) << high;
    colons = BitsOf32(first, mp->colon) | BitsOf32(last, mp->colon) << high;
  }
  // Bit 0 is the separator the run begins with.
  if ((separators & (separators - 1)) == 0) return 0;
  if ((colons & (slashes >> 1) & (slashes >> 2)) != 0) return 0;
  if ((separators & (separators + 1)) == 0 && ((separators >> (n - 1)) & 1)) return 0;
  const std::string_view run(buf + start, n);
  const unsigned char last = static_cast<unsigned char>(run.back());
  if (IsAlnum(last) || last == '/') return n;
  return TrimLinkEnd(run, std::nullopt);
}

// Whether the run of link characters [start, start + n) of `buf` holds no
// link wherever a token begins in it: it has one separator, and no ":"
// (a scheme or a drive), "@" (an address or a directive), "." or "~" (a
// "www.", "./", "../" or "~/"): "and/or", "8/16". One look of 32 bytes,
// within the first `readable` of `buf`.
// REQUIRES: 1 <= n <= 32 <= readable.
[[gnu::target("avx2,bmi,bmi2")]] bool IsRunWithoutLinkAvx2(const char* buf, size_t readable,
                                                          size_t start, size_t n) {
  const size_t base = std::min(start, readable - 32);
  const __m256i v = Load32(buf + base);
  const __m256i separators = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('/')),
                                             _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\\')));
  const __m256i others = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(':')),
                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8('@'))),
      _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('.')),
                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8('~'))));
  const size_t shift = start - base;
  const uint64_t keep = (uint64_t{1} << n) - 1;
  const uint64_t seps =
      (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(separators))} >> shift) & keep;
  const uint64_t rest =
      (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(others))} >> shift) & keep;
  return rest == 0 && (seps & (seps - 1)) == 0;
}

// Whether the run of link characters of `n` bytes at `run` begins with
// "http://" or "https://" (in any case) and keeps its last byte, a letter,
// a digit or "/": a URL as a whole, which LinkLengthOf finds. The scheme's
// word, the walk's first token, may begin it ("://" follows).
inline bool IsWholeHttpUrl(const char* run, size_t n) {
  if (n < 8 || n > 64) return false;
  // Of the bytes of a run, only "H" and "h" give "h" with the case bit set,
  // and so on.
  if ((run[0] | 0x20) != 'h' || (run[1] | 0x20) != 't' || (run[2] | 0x20) != 't' ||
      (run[3] | 0x20) != 'p') {
    return false;
  }
  const size_t colon = (run[4] | 0x20) == 's' ? 5 : 4;
  if (run[colon] != ':' || run[colon + 1] != '/' || run[colon + 2] != '/') return false;
  const unsigned char last = static_cast<unsigned char>(run[n - 1]);
  return IsAlnum(last) || last == '/';
}

// The link characters that are tokens of their own and begin no link
// (MayBeginLink): a bracket, a quotation mark and the like before a word.
constexpr std::array<bool, 256> kSkippedBeforeWord = [] {
  std::array<bool, 256> skipped{};
  for (int c = 0; c < 0x80; ++c) {
    skipped[c] = (kClass[c] & kLinkChar) && !IsAlnum(static_cast<unsigned char>(c)) && c != '/' &&
                 c != '\\' && c != '~' && c != '.' && c != '@' && c != ':';
  }
  return skipped;
}();

// The length of the address that the run of link characters [start,
// start + n) of `buf` is, or 0, when it holds an "@" and neither "/", "\\"
// nor ":" and begins with a letter or digit other than "w" (what
// LinkLengthInLookAvx2 finds then); kNpos for any other run. One look of
// 32 bytes, within the first `readable` of `buf`.
// REQUIRES: 1 <= n <= 32 <= readable.
[[gnu::target("avx2,bmi,bmi2")]] size_t AddressRunLengthAvx2(
    const char* buf, size_t readable, size_t start, size_t n) {
  const size_t base = std::min(start, readable - 32);
  const __m256i v = Load32(buf + base);
  const MarkBytes* mp = &kMarkBytes;
  asm("" : "+r"(mp));
  const size_t shift = start - base;
  const uint64_t keep = (uint64_t{1} << n) - 1;
  const __m256i others = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(v, Load32(mp->slash)), _mm256_cmpeq_epi8(v, Load32(mp->backslash))),
      _mm256_cmpeq_epi8(v, Load32(mp->colon)));
  if (((uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(others))} >> shift) & keep) != 0) return kNpos;
  const uint64_t ats =
      (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, Load32(mp->at))))} >> shift) & keep;
  if (ats == 0) return kNpos;
  const uint64_t dots =
      (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, Load32(mp->dot))))} >> shift) & keep;
  return AddressLengthAvx2(std::string_view(buf + start, n), v, shift, keep,
                           static_cast<size_t>(__builtin_ctzll(ats)), dots);
}

// The tables of NonLinkBits32: a byte is no link character when the entry
// of its high half in `high` and that of its low half in `low` share a bit.
// The high halves whose bytes are no link characters at the same low halves
// share a bit.
struct alignas(32) LinkCharTables {
  char high[32], low[32], nibble[32];
};
constexpr LinkCharTables kLinkCharTables = [] {
  LinkCharTables t{};
  uint16_t sets[16] = {};  // for each high half, the low halves of no link character
  for (int c = 0; c < 256; ++c) {
    if (!(kClass[c] & kLinkChar)) {
      sets[c >> 4] = static_cast<uint16_t>(sets[c >> 4] | 1 << (c & 15));
    }
  }
  uint16_t bit_sets[8] = {};
  int bits = 0;
  for (int h = 0; h < 16; ++h) {
    if (sets[h] == 0) continue;
    int b = 0;
    while (b < bits && bit_sets[b] != sets[h]) ++b;
    if (b == bits) {
      if (bits == 8) throw "more than eight kinds of high halves";
      bit_sets[bits++] = sets[h];
    }
    for (int k : {h, h + 16}) t.high[k] = static_cast<char>(t.high[k] | 1 << b);
    for (int l = 0; l < 16; ++l) {
      if (sets[h] >> l & 1) {
        for (int k : {l, l + 16}) t.low[k] = static_cast<char>(t.low[k] | 1 << b);
      }
    }
  }
  for (char& n : t.nibble) n = 0x0F;
  return t;
}();

// Of the thirty-two bytes at `p`, those that are no link characters, by
// the tables `t` (kLinkCharTables).
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t NonLinkBits32(const char* p,
                                                                        const LinkCharTables& t) {
  const __m256i v = Load32(p);
  const __m256i nibble = Load32(t.nibble);
  const __m256i high =
      _mm256_shuffle_epi8(Load32(t.high), _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  const __m256i low = _mm256_shuffle_epi8(Load32(t.low), _mm256_and_si256(v, nibble));
  const __m256i link = _mm256_cmpeq_epi8(_mm256_and_si256(high, low), _mm256_setzero_si256());
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(link));
}
#endif

// LinkLengthAt for the run of link characters [start, start + n) of `buf`,
// in one look of 16 * kPieces bytes that holds it and stays within the
// first `readable` bytes of `buf`.
// REQUIRES: n <= 16 * kPieces <= readable.
template <size_t kPieces>
size_t LinkLengthInLook(const char* buf, size_t readable, size_t start, size_t n) {
  constexpr size_t kLook = 16 * kPieces;
  const size_t base = std::min(start, readable - kLook);
  __m128i pieces[kPieces];
  for (size_t k = 0; k < kPieces; ++k) {
    pieces[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + base + 16 * k));
  }
  const size_t shift = start - base;
  const uint64_t keep = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  const auto bits = [&](char c) { return (BitsOf(pieces, c) >> shift) & keep; };
  return LinkLengthOfMarks(std::string_view(buf + start, n), bits('/'), bits('\\'), bits('@'),
                           bits(':'));
}
#endif

}  // namespace

size_t LinkLengthAt(std::string_view rest) { return LinkLengthOf(ReadRun(rest)); }

namespace {

bool IsLinkChar(char c) { return kClass[static_cast<unsigned char>(c)] & kLinkChar; }

// Whether byte i of a Shift_JIS line begins a character. The bytes that
// can be lead bytes right before it alternate lead and trail from the
// first of them (a byte that can be no lead byte ends a character, and so
// does the line's start): byte i is a trail byte when their number is odd.
bool BeginsCharacter(const char* buf, size_t i) {
  size_t leads = 0;
  while (leads < i && IsLeadByte(buf[i - 1 - leads])) ++leads;
  return leads % 2 == 0;
}

// What reading a run of link characters token by token asks of the run
// from each token on (MayBeginLink, LinkLengthAt), answered from cursors
// that only move on: the run is looked at once from left to right however
// many tokens it has. Asking each token anew would read the rest of the run
// again for every one of them, and a line of a hundred thousand "-a" and
// one "/" would take minutes.
// REQUIRES: the tokens are asked about from left to right, each within the
// run [begin, end) of link characters; buf[end] is no link character.
class RunLooks {
 public:
  RunLooks(const char* buf, size_t begin, size_t end) : buf_(buf), begin_(begin), end_(end) {
    const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
    size_t last = kNone;  // the separator before i
    for (size_t i = begin; i < end; ++i) {
      const char c = buf[i];
      parens_ += (c == '(') - (c == ')');
      brackets_ += (c == '[') - (c == ']');
      if (!is_separator(c)) continue;
      ++separators_;
      if (last != kNone && i > last + 1) last_gap_ = last;
      last = i;
    }
    segment_at_end_ = !is_separator(buf[end - 1]);
    before_ = begin;
  }

  // MayBeginLink for the token [t, token_end) of the run.
  bool MayBeginLink(size_t t, size_t token_end) {
    const char b = buf_[t];
    if (b == '/' || b == '\\') return true;
    if (b == '~' || b == '.') return buf_[token_end] == '/' || buf_[token_end] == '.';
    if (!IsAlnum(static_cast<unsigned char>(b))) return false;
    if (token_end - t > 4 && (b | 0x20) == 'w' && (buf_[t + 1] | 0x20) == 'w' &&
        (buf_[t + 2] | 0x20) == 'w' && buf_[t + 3] == '.') {
      return true;
    }
    if (token_end >= end_) return false;  // no link character after the token
    // A colon counts only before a separator ("://", "C:\\").
    return Next(qualified_, token_end, [this](size_t i) {
             const char c = buf_[i];
             return c == '@' || c == '/' || c == '\\' ||
                    (c == ':' && (buf_[i + 1] == '/' || buf_[i + 1] == '\\'));
           }) < end_;
  }

  // LinkLengthAt for the rest of the line from t, a position of the run.
  size_t LinkLengthAt(size_t t) {
    Count(t);
    const std::string_view run(buf_ + t, end_ - t);
    const bool marker = Next(marker_, t, [this](size_t i) {
                          return (kClass[static_cast<unsigned char>(buf_[i])] & kMarker) != 0;
                        }) < end_;
    if (!marker && !StartsWithNoCase(run, "www.")) return 0;
    From from{*this, t};
    return IsLinkRun(run, from) ? TrimLinkEnd(run, std::pair{parens_, brackets_}) : 0;
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  // The first position from `from` on where `is` holds, or end_, found by
  // `cursor`: nothing before it holds from where it was first asked.
  template <class Is>
  size_t Next(size_t& cursor, size_t from, Is is) const {
    if (cursor < from) cursor = from;
    while (cursor < end_ && !is(cursor)) ++cursor;
    return cursor;
  }

  // Takes the bytes before t out of the counts of the rest of the run.
  void Count(size_t t) {
    for (; before_ < t; ++before_) {
      const char c = buf_[before_];
      parens_ -= (c == '(') - (c == ')');
      brackets_ -= (c == '[') - (c == ']');
      separators_ -= c == '/' || c == '\\';
    }
  }

  // The questions of IsLinkRun for the run from `t`, positions counted
  // from t as there.
  struct From {
    RunLooks& r;
    size_t t;

    size_t Relative(size_t i) const { return i < r.end_ ? i - t : kNpos; }
    size_t Scheme() {
      return Relative(r.Next(r.scheme_, t, [this](size_t i) {
        return r.buf_[i] == ':' && i + 2 < r.end_ && r.buf_[i + 1] == '/' && r.buf_[i + 2] == '/';
      }));
    }
    size_t LettersBefore(size_t sep) {
      // The letters before a "://" are found once, as far back as the run.
      const size_t at = t + sep;
      if (at != r.letters_of_) {
        r.letters_of_ = at;
        r.letters_ = at;
        while (r.letters_ > r.begin_ && IsAlnum(static_cast<unsigned char>(r.buf_[r.letters_ - 1]))) {
          --r.letters_;
        }
      }
      return std::max(r.letters_, t) - t;
    }
    size_t At() { return Relative(r.Next(r.at_, t, [this](size_t i) { return r.buf_[i] == '@'; })); }
    bool LocalBefore(size_t at) {
      return r.Next(r.not_local_, t, [this](size_t i) {
               return !IsLocalPartChar(static_cast<unsigned char>(r.buf_[i]));
             }) >= t + at;
    }
    size_t DotFrom(size_t from) {
      return Relative(r.Next(r.dot_, t + from, [this](size_t i) { return r.buf_[i] == '.'; }));
    }
    int64_t Separators() const { return r.separators_; }
    bool TwoSegments() const { return r.last_gap_ != kNone && r.last_gap_ >= t; }
    bool SegmentAtEnd() const { return r.segment_at_end_; }
  };

  const char* buf_;
  size_t begin_;
  size_t end_;
  // Of the run from `before_` on: "(" less ")", "[" less "]", separators.
  size_t before_ = 0;
  int64_t parens_ = 0;
  int64_t brackets_ = 0;
  int64_t separators_ = 0;
  // The last separator after which the next one follows with something
  // between them (a run of two segments from any position up to it).
  size_t last_gap_ = kNone;
  bool segment_at_end_ = false;
  // Cursors of Next, and the letters before the "://" last found.
  size_t qualified_ = 0, marker_ = 0, scheme_ = 0, at_ = 0, not_local_ = 0, dot_ = 0;
  size_t letters_of_ = kNone, letters_ = 0;
};

// Reads the line's links out of the run of link characters around byte
// `at` (a byte that a link needs), as the wrapper's walk over the tokens
// meets them, from `walk` or from the run's start, whichever comes later
// (`walk`: where the walk stands, at the start of a token). Returns where
// the walk stands after the run.
class RunReader {
 public:
  RunReader(const char* buf, size_t length, const char* buf_end, bool utf8, bool wide,
            std::vector<LinkSpan>& out)
      : buf_(buf), length_(length), buf_end_(buf_end), utf8_(utf8), wide_(wide), out_(out) {}

  const char* buf() const { return buf_; }
  bool utf8() const { return utf8_; }

  // Out of line: most lines need no run read, and the scans that call
  // this stay small.
  [[gnu::noinline]] size_t Read(size_t at, size_t walk) const {
    const char* const buf = buf_;
    const char* first = buf + at;
    for (const char* const stop = buf + walk; first > stop && IsLinkChar(first[-1]);) --first;
    size_t end = at + 1;
    while (IsLinkChar(buf[end])) ++end;  // the zero byte ends the run
    return ReadFrom<false>(utf8_, at, walk, static_cast<size_t>(first - buf), end);
  }

#if defined(QUILLOX_LINKS_AVX2)
  // Read on a processor with AVX2, for a line of 32 bytes or more: the ends
  // of the run are found thirty-two bytes at a time, in looks that stay
  // within the line and its zero byte.
  // One for each encoding (`kUtf8`), which the walk over the tokens asks
  // at every token.
  template <bool kUtf8>
  [[gnu::noinline, gnu::target("avx2,bmi,bmi2")]] size_t ReadAvx2(size_t at, size_t walk) const {
    const char* const buf = buf_;
    // The tables are read from memory (GCC would build them anew).
    const LinkCharTables* tables = &kLinkCharTables;
    asm("" : "+r"(tables));
    size_t first;
    if (at >= 32) {
      const uint32_t others = NonLinkBits32(buf + at - 32, *tables);
      if (others != 0) {
        first = at - static_cast<size_t>(__builtin_clz(others));
      } else {
        for (first = at - 32; first > walk && IsLinkChar(buf[first - 1]);) --first;
      }
    } else {
      const uint32_t others = NonLinkBits32(buf, *tables) & ((uint32_t{1} << at) - 1);
      first = others != 0 ? 32 - static_cast<size_t>(__builtin_clz(others)) : 0;
    }
    const size_t from = at + 1;
    const size_t base = std::min(from, length_ + 1 - 32);
    const uint32_t others = NonLinkBits32(buf + base, *tables) >> (from - base);
    size_t end;
    if (others != 0) {
      end = from + static_cast<size_t>(__builtin_ctz(others));
    } else {
      for (end = from + 32; IsLinkChar(buf[end]);) ++end;
    }
    return ReadFrom<true>(kUtf8, at, walk, std::max(first, walk), end);
  }
#endif

 private:
  // Reads the run of link characters [first, end) around `at` from `walk`
  // or its start, whichever comes later (`first` is not before `walk`).
  // `kAvx2`: the processor has AVX2, and the line is 32 bytes or more.
  template <bool kAvx2>
  [[gnu::always_inline]] size_t ReadFrom(bool utf8, size_t at, size_t walk, size_t first,
                                         size_t end) const {
    size_t begin = first;
    // Link characters are ASCII: only the first of them can be the trail
    // byte of a double-byte character.
    if (!utf8 && begin > walk && IsLeadByte(buf_[begin - 1]) && !BeginsCharacter(buf_, begin)) {
      ++begin;
    }
    if (begin > at) return walk;  // `at` itself is a trail byte
    const size_t run = begin;
    // In UTF-8 a token may hold non-ASCII characters and ASCII ones: a
    // word with a mark on a letter (cafe + U+0301 + s), a prepended
    // character with what follows it (U+0600 1). After a non-ASCII
    // character the walk is read from the last blank before the run that an
    // ASCII byte follows (a token begins there: no directive token, which
    // alone may hold a blank, begins after `walk`), or from `walk`.
    if (utf8 && begin > walk && static_cast<unsigned char>(buf_[begin - 1]) >= 0x80) {
      while (begin > walk && !((buf_[begin - 1] == ' ' || buf_[begin - 1] == '\t') &&
                               static_cast<unsigned char>(buf_[begin]) < 0x80)) {
        --begin;
      }
    }
    // A short run is read the plain way: asking each of its tokens anew
    // costs less than setting up the cursors.
    constexpr size_t kShortRun = 64;
    if (end - run > kShortRun) return ReadLongRun(begin, run, end);
#if defined(QUILLOX_LINKS_AVX2)
    if constexpr (kAvx2) {
      // Most runs read begin with "/" and are a path as a whole, or with
      // "http://" or "https://" and are a URL as a whole: the walk's first
      // token, the "/" or the scheme's word, begins the link, which ends
      // the walk. The sentence's punctuation may follow the link: no link
      // begins there, and the walk ends at the run's end. (In UTF-8 text
      // the walk may begin before the run.)
      if (!utf8 && (buf_[begin] == '/' || buf_[begin] == '\\') && end - begin >= 2) {
        const size_t n = PathLengthAvx2(buf_, length_ + 1, begin, end - begin);
        if (n != 0) {
          out_.push_back({begin, begin + n});
          return end;
        }
      }
      if (!utf8 && buf_[at] == '/' && IsWholeHttpUrl(buf_ + begin, end - begin)) {
        out_.push_back({begin, end});
        return end;
      }
      // Many others have one "/" between words and hold no link: the walk
      // over them finds none and ends at their end.
      if (!utf8 && buf_[at] == '/' && end - begin <= 32 &&
          IsRunWithoutLinkAvx2(buf_, length_ + 1, begin, end - begin)) {
        return end;
      }
      // An address: a word (after a bracket or the like) that an "@" and
      // a domain follow, with no separator or ":" in the run (read from its
      // "@": no other byte in it needs a look). The word begins the link,
      // whose end the sentence's punctuation may follow: no link begins
      // there, and the walk ends at the run's end.
      if (!utf8 && buf_[at] == '@' && end - begin <= 32) {
        const size_t word = begin + (kSkippedBeforeWord[static_cast<unsigned char>(buf_[begin])] ? 1 : 0);
        if (IsAlnum(static_cast<unsigned char>(buf_[word])) && (buf_[word] | 0x20) != 'w') {
          const size_t n = AddressRunLengthAvx2(buf_, length_ + 1, word, end - word);
          if (n != 0 && n != kNpos) {
            out_.push_back({word, word + n});
            return end;
          }
        }
      }
    }
#endif
    return Walk<kAvx2>(utf8, begin, run, end, nullptr);
  }

 private:
  // Read for a run of more than a few words, through cursors; out of line,
  // so that Read keeps no room for them.
  [[gnu::noinline]] size_t ReadLongRun(size_t begin, size_t run, size_t end) const {
    RunLooks looks(buf_, run, end);
    return Walk<false>(utf8_, begin, run, end, &looks);
  }

  // The walk from `begin` (the start of a token) while a token begins before
  // `end`, the end of the run [run, end) of link characters. A token within
  // the run is asked through `looks` when there are cursors; one that
  // begins before the run or takes a mark after its end, the plain way.
  template <bool kAvx2>
  [[gnu::always_inline]] size_t Walk(bool utf8, size_t begin, size_t run, size_t end,
                                     RunLooks* looks) const {
    size_t pos = begin + 1;  // 1-based, as the reader counts
    while (pos - 1 < end) {
      const size_t start = pos - 1;
      std::string_view token;
      if (utf8) {
        int64_t width = 0;
        token = ReadTokenUtf8(buf_, buf_end_, pos, wide_, width);
      } else {
        token = ReadToken(buf_, pos);
      }
      if (IsEndMarker(token)) break;
      const size_t token_end = pos - 1;
      const bool within = looks != nullptr && start >= run && token_end <= end;
      if (within ? looks->MayBeginLink(start, token_end) : MayBeginLink(token, buf_[token_end])) {
        const size_t n = within         ? looks->LinkLengthAt(start)
                         : start >= run ? LinkLengthInRun<kAvx2>(start, end)
                                        : LinkLengthAt(std::string_view(buf_ + start, length_ - start));
        if (n > token.size()) {
          out_.push_back({start, start + n});
          pos = start + n + 1;
        }
      }
    }
    return pos - 1;
  }

  // LinkLengthAt for the rest of the line from `start`, a position of the
  // run of link characters that ends before `end`. A short run is read in
  // one look of 32 or 64 bytes that holds it and stays within the line and
  // its zero byte.
  template <bool kAvx2>
  size_t LinkLengthInRun(size_t start, size_t end) const {
    const size_t n = end - start;
#if defined(__SSE2__)
    // The line and its zero byte can be read.
    const size_t readable = length_ + 1;
#if defined(QUILLOX_LINKS_AVX2)
    if constexpr (kAvx2) {
      if (n <= 32) return LinkLengthInLookAvx2<1>(buf_, readable, start, n);
      if (n <= 64 && readable >= 64) return LinkLengthInLookAvx2<2>(buf_, readable, start, n);
    }
#endif
    if (n <= 32 && readable >= 32) {
#if defined(QUILLOX_LINKS_AVX2)
      if (kHasAvx2) return LinkLengthInLookAvx2<1>(buf_, readable, start, n);
#endif
      return LinkLengthInLook<2>(buf_, readable, start, n);
    }
    if (n <= 64 && readable >= 64) return LinkLengthInLook<4>(buf_, readable, start, n);
#endif
    return LinkLengthOf(ReadRun(std::string_view(buf_ + start, n)));
  }

  const char* buf_;
  size_t length_;
  const char* buf_end_;
  bool utf8_;
  bool wide_;
  std::vector<LinkSpan>& out_;
};

// IsLeadByte as a table.
constexpr std::array<bool, 256> kLeadBytes = [] {
  std::array<bool, 256> leads{};
  for (int b = 0; b < 256; ++b) leads[b] = IsLeadByte(static_cast<unsigned char>(b));
  return leads;
}();

// Whether byte i of the line is a byte that the walk must read the tokens
// around: in every link stands a "/" or "\\" right after a link character
// (its second separator, or its only one after "~", "." or a drive
// letter), an "@" or "www."; an "@" also begins a directive token, which
// can run past the link characters after it. An "@" that is the trail byte
// of a double-byte character (ァ is 83 40) is none.
[[gnu::always_inline]] inline bool NeedsWalk(const char* buf, size_t i, bool utf8) {
  const char c = buf[i];
  if (c == '/' || c == '\\') return i > 0 && IsLinkChar(buf[i - 1]);
  if (c == '@') {
    // Most "@" of Japanese text are trail bytes (the full-width space is
    // 81 40): the lead bytes are told by a table, in one look each.
    if (utf8 || i == 0 || !kLeadBytes[static_cast<unsigned char>(buf[i - 1])]) return true;
    // Most often the byte before the lead byte ends a character (a byte
    // that can be no lead byte): the "@" is its trail byte.
    return i > 1 && kLeadBytes[static_cast<unsigned char>(buf[i - 2])] && BeginsCharacter(buf, i);
  }
  // "ww": the first two letters of "www." (in any case) in one look.
  return (c | 0x20) == 'w' && (buf[i + 1] | 0x20) == 'w' && (buf[i + 2] | 0x20) == 'w' &&
         buf[i + 3] == '.';
}

// Whether the "." at byte `k` ends a "www." (in any case): the three
// letters and the "." in one look, read as a little-endian word.
[[gnu::always_inline]] inline bool EndsWww(const char* buf, size_t k) {
  constexpr uint32_t kWwwDot = 'w' | 'w' << 8 | 'w' << 16 | uint32_t{'.'} << 24;
  uint32_t letters;
  return k >= 3 && (std::memcpy(&letters, buf + k - 3, 4), (letters | 0x00202020) == kWwwDot);
}

// The walk over a line's links, told the bytes that may need a look in
// the order they stand.
class LinkWalk {
 public:
  LinkWalk(const char* buf, size_t length, const char* buf_end, bool utf8, bool wide,
           std::vector<LinkSpan>& out)
      : runs_(buf, length, buf_end, utf8, wide, out) {}

  [[gnu::always_inline]] void Look(size_t k) {
    if (k >= walk_ && NeedsWalk(runs_.buf(), k, runs_.utf8())) walk_ = runs_.Read(k, walk_);
  }

#if defined(QUILLOX_LINKS_AVX2)
  // The look at a byte `k` that is "/", "\\", "@" or "." after the first
  // that needs one, by what it and the byte before it tell (`looks`, not 0:
  // see kPairLooks): a "." stands for the "www." (in any case) that it may
  // end, looked at from its first letter. The letters before it are no such
  // byte, so the looks still come in the order of the bytes they are at.
  [[gnu::always_inline]] void LookAtPair(const char* buf, bool utf8, size_t k, unsigned looks);

  // The look at byte `k`, the first of the line that needs one: a run to
  // read there, or from the "www." that the "." at `k` ends. Returns where
  // the walk stands after it.
  [[gnu::always_inline]] size_t ReadFirst(const char* buf, bool utf8, size_t k) {
    const size_t at = buf[k] == '.' ? k - 3 : k;
    walk_ = utf8 ? runs_.ReadAvx2<true>(at, 0) : runs_.ReadAvx2<false>(at, 0);
    return walk_;
  }
#endif

 private:
  RunReader runs_;
  size_t walk_ = 0;  // the walk stands at the start of a token here
};

#if defined(__SSE2__)
// Of the sixteen bytes at `p`, those that may need a look: "/", "\\", "@",
// and a "w" before another one (`p[16]` is read).
[[gnu::always_inline]] inline unsigned Candidates16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i fold = _mm_set1_epi8(0x20), w = _mm_set1_epi8('w');
  const __m128i ww = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v, fold), w),
                                   _mm_cmpeq_epi8(_mm_or_si128(next, fold), w));
  const __m128i any = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), _mm_cmpeq_epi8(v, _mm_set1_epi8('@'))),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), ww));
  return static_cast<unsigned>(_mm_movemask_epi8(any));
}

// The bytes from `i` on, sixteen a step, and the last ones; the byte after
// the line is readable (the zero byte). Out of line, so that FindLinks
// stays small where the longer look serves.
[[gnu::noinline]] void LookFrom16(const char* buf, size_t length, size_t i, LinkWalk& walk) {
  for (; length - i >= 16; i += 16) {
    for (unsigned mask = Candidates16(buf + i); mask != 0; mask &= mask - 1) {
      walk.Look(i + static_cast<size_t>(__builtin_ctz(mask)));
    }
  }
  if (i == length) return;
  // The sixteen bytes that end the line, without those looked at already,
  // or a padded copy of a line shorter than that.
  unsigned mask;
  size_t base;
  if (length >= 16) {
    base = length - 16;
    mask = Candidates16(buf + base) & ~((1u << (i - base)) - 1);
  } else {
    char copy[32] = {};
    std::memcpy(copy, buf, length);
    base = 0;
    mask = Candidates16(copy) & ((1u << length) - 1);
  }
  for (; mask != 0; mask &= mask - 1) walk.Look(base + static_cast<size_t>(__builtin_ctz(mask)));
}
#endif

#if defined(QUILLOX_LINKS_AVX2)
// The table of Candidates32: for each low half of a byte, the one of "."
// (2E), "/" (2F), "@" (40) and "\\" (5C) that ends in it, and for the other
// low halves a byte that does not end in them. A byte is one of the four
// when it equals the entry of its low half (the shuffle gives 0 for a byte
// of 80 or more, which is none of them).
struct alignas(32) CandidateBytes {
  char own[32];
};
constexpr CandidateBytes kCandidateBytes = [] {
  CandidateBytes b{};
  for (int i = 0; i < 32; ++i) {
    const int low = i % 16;
    b.own[i] = low == 0x0E   ? '.'
               : low == 0x0F ? '/'
               : low == 0x00 ? '@'
               : low == 0x0C ? '\\'
                             : static_cast<char>(low ^ 1);
  }
  return b;
}();

// Of the thirty-two bytes at `p`, those that may need a look
// (LinkWalk::LookAtPair), found with the table `k`.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Candidates32(const char* p,
                                                                      const CandidateBytes* k) {
  const __m256i v = Load32(p);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(Load32(k->own), v), v);
}

[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t Mask32(__m256i m) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(m));
}

// The bytes of the line from `i` on (a byte of the line; `length` is 32 or
// more) on a processor with AVX2: sixty-four a step with one test of both
// halves (most steps hold nothing to look at), then the last sixty-four of
// the line (or the whole line, when it is shorter) in two looks of
// thirty-two, without those looked at already. `look` is called for each
// byte that may need a look (Candidates32), in order, and returns true to
// stop there; returns the byte it stopped at, or `length`.
template <class Look>
[[gnu::target("avx2,bmi,bmi2"), gnu::always_inline]] inline size_t ScanAvx2(const char* buf,
                                                                           size_t length, size_t i,
                                                                           Look look) {
  const CandidateBytes* k = &kCandidateBytes;
  for (const size_t steps = i + ((length - i) & ~size_t{63}); i != steps; i += 64) {
    const __m256i low = Candidates32(buf + i, k);
    const __m256i high = Candidates32(buf + i + 32, k);
    const __m256i both = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(both, both)) continue;
    uint64_t mask = Mask32(low) | uint64_t{Mask32(high)} << 32;  // not 0
    do {
      const size_t at = i + static_cast<size_t>(__builtin_ctzll(mask));
      if (look(at)) return at;
      mask &= mask - 1;
    } while (mask != 0);
  }
  if (i == length) return length;
  // The looks at `base` and at the line's last thirty-two bytes, which
  // overlap when the line is shorter than sixty-four.
  const size_t base = length >= 64 ? length - 64 : 0;
  const __m256i low = Candidates32(buf + base, k);
  const __m256i high = Candidates32(buf + length - 32, k);
  const __m256i both = _mm256_or_si256(low, high);
  if (_mm256_testz_si256(both, both)) return length;
  uint64_t mask = (Mask32(low) | uint64_t{Mask32(high)} << (length - 32 - base)) &
                  (~uint64_t{0} << (i - base));
  for (; mask != 0; mask &= mask - 1) {
    const size_t at = base + static_cast<size_t>(__builtin_ctzll(mask));
    if (look(at)) return at;
  }
  return length;
}

// What a byte of the line that Candidates32 finds ("/", "\\", "@" or
// ".") and the byte before it, read together as a little-endian word (the
// byte before in the low half), tell of the look the walk needs at it
// (LinkWalk::LookAtPair), as bits: most of these bytes need none, which
// the word tells at once.
constexpr unsigned char kLookInShiftJis = 1;  // a run to read, in Shift_JIS text
constexpr unsigned char kLookInUtf8 = 2;      // the same, in UTF-8 text
// An "@" after a lead byte: a trail byte unless the byte before that is a
// lead byte too, which the look reads.
constexpr unsigned char kAtAfterLead = 4;
// A "." after a "w": perhaps the end of "www.", which the look reads.
constexpr unsigned char kDotAfterW = 8;
struct PairLooks {
  unsigned char of[65536];
};
constexpr PairLooks kPairLooks = [] {
  PairLooks t{};
  constexpr unsigned char kBoth = kLookInShiftJis | kLookInUtf8;
  for (int before = 0; before < 256; ++before) {
    const unsigned char after_link_char = (kClass[before] & kLinkChar) ? kBoth : 0;
    t.of[before | '/' << 8] = after_link_char;
    t.of[before | '\\' << 8] = after_link_char;
    t.of[before | '.' << 8] = (before | 0x20) == 'w' ? kDotAfterW : 0;
    t.of[before | '@' << 8] = static_cast<unsigned char>(
        kLookInUtf8 | (IsLeadByte(static_cast<unsigned char>(before)) ? kAtAfterLead : kLookInShiftJis));
  }
  return t;
}();

[[gnu::always_inline]] inline void LinkWalk::LookAtPair(const char* buf, bool utf8, size_t k,
                                                      unsigned looks) {
  if (k < walk_) return;
  if (looks & (kLookInShiftJis | kLookInUtf8)) {
    walk_ = utf8 ? runs_.ReadAvx2<true>(k, walk_) : runs_.ReadAvx2<false>(k, walk_);
  } else if (looks & kDotAfterW) {
    if (EndsWww(buf, k) && k - walk_ >= 3) {
      walk_ = utf8 ? runs_.ReadAvx2<true>(k - 3, walk_) : runs_.ReadAvx2<false>(k - 3, walk_);
    }
  } else if (k > 1 && kLeadBytes[static_cast<unsigned char>(buf[k - 2])] && BeginsCharacter(buf, k)) {
    // An "@" after two bytes that can be lead bytes: its own character
    // when they are two bytes of one.
    walk_ = runs_.ReadAvx2<false>(k, walk_);
  }
}

// Whether byte `k` of the line (not its first) needs a look by what it
// and the byte before it tell (`looks`, not 0: see kPairLooks) when the
// walk stands at the line's start: LinkWalk::LookAtPair would read a run.
[[gnu::always_inline]] inline bool NeedsLookFromStart(const char* buf, size_t k, unsigned looks) {
  if (looks & (kLookInShiftJis | kLookInUtf8)) return true;
  if (looks & kDotAfterW) return EndsWww(buf, k);
  return k > 1 && IsLeadByte(buf[k - 2]) && BeginsCharacter(buf, k);
}

// The walk over a line of 32 bytes or more from byte `first`, the first
// that needs a look, on a processor with AVX2; of UTF-8 text when `kUtf8`.
template <bool kUtf8>
[[gnu::target("avx2,bmi,bmi2"), gnu::noipa]] void WalkFromAvx2(const char* buf, size_t length,
                                                                const char* buf_end,
                                                                bool ambiguous_wide,
                                                                std::vector<LinkSpan>& out,
                                                                size_t first) {
  LinkWalk walk(buf, length, buf_end, kUtf8, ambiguous_wide, out);
  // The scan goes on after the run read there, whose bytes need no look.
  const size_t next = walk.ReadFirst(buf, kUtf8, first);
  constexpr unsigned char kMine =
      kUtf8 ? kLookInUtf8 | kDotAfterW : kLookInShiftJis | kAtAfterLead | kDotAfterW;
  ScanAvx2(buf, length, std::max(first + 1, next), [buf, &walk](size_t at) {
    uint16_t pair;
    std::memcpy(&pair, buf + at - 1, 2);
    const unsigned char looks = kPairLooks.of[pair] & kMine;
    if (looks != 0) walk.LookAtPair(buf, kUtf8, at, looks);
    return false;
  });
}

// FindLinks on a processor with AVX2, for a line of 32 bytes or more, of
// UTF-8 text when `kUtf8` (`utf8` is the same: the caller's arguments pass
// on as they stand). Most lines hold no byte that needs a look: they are
// scanned without setting up the walk, which begins at the first byte that
// needs one.
template <bool kUtf8>
[[gnu::target("avx2,bmi,bmi2"), gnu::noipa]] void FindLinksAvx2(const char* buf, size_t length,
                                                                 const char* buf_end,
                                                                 [[maybe_unused]] bool utf8,
                                                                 bool ambiguous_wide,
                                                                 std::vector<LinkSpan>& out) {
  // What only the walk needs waits in memory: the scan keeps its values in
  // the registers that need no saving.
  const char* volatile walk_end = buf_end;
  std::vector<LinkSpan>* volatile walk_out = &out;
  volatile bool walk_wide = ambiguous_wide;
  // The first byte has none before it: of the four, only an "@" needs a
  // look there. The scan begins at the second.
  size_t first = 0;
  if (buf[0] != '@') {
    constexpr unsigned char kMine =
        kUtf8 ? kLookInUtf8 | kDotAfterW : kLookInShiftJis | kAtAfterLead | kDotAfterW;
    first = ScanAvx2(buf, length, 1, [buf](size_t at) {
      uint16_t pair;
      std::memcpy(&pair, buf + at - 1, 2);
      const unsigned char looks = kPairLooks.of[pair] & kMine;
      return looks != 0 && NeedsLookFromStart(buf, at, looks);
    });
    if (first == length) return;
  }
  return WalkFromAvx2<kUtf8>(buf, length, walk_end, walk_wide, *walk_out, first);
}
#endif

// FindLinks without AVX2, into the empty `out`.
inline void LookWithoutAvx2(const char* buf, size_t length, const char* buf_end, bool utf8,
                            bool ambiguous_wide, std::vector<LinkSpan>& out) {
  LinkWalk walk(buf, length, buf_end, utf8, ambiguous_wide, out);
#if defined(__SSE2__)
  LookFrom16(buf, length, 0, walk);
#else
  for (size_t i = 0; i < length; ++i) walk.Look(i);
#endif
}

}  // namespace

void FindLinks(const char* buf, size_t length, const char* buf_end, bool utf8,
               bool ambiguous_wide, std::vector<LinkSpan>& out) {
  out.clear();
#if defined(QUILLOX_LINKS_AVX2)
  if (kHasAvx2 && length >= 32) {
    return utf8 ? FindLinksAvx2<true>(buf, length, buf_end, utf8, ambiguous_wide, out)
                : FindLinksAvx2<false>(buf, length, buf_end, utf8, ambiguous_wide, out);
  }
#endif
  LookWithoutAvx2(buf, length, buf_end, utf8, ambiguous_wide, out);
}

void FindLinksWithoutAvx2(const char* buf, size_t length, const char* buf_end, bool utf8,
                          bool ambiguous_wide, std::vector<LinkSpan>& out) {
  out.clear();
  LookWithoutAvx2(buf, length, buf_end, utf8, ambiguous_wide, out);
}

std::vector<LinkSpan> FindLinks(std::string_view line, bool utf8, bool ambiguous_wide) {
  std::string buf(line);
  buf.push_back('\0');
  std::vector<LinkSpan> out;
  FindLinks(buf.data(), line.size(), buf.data() + line.size(), utf8, ambiguous_wide, out);
  return out;
}

}  // namespace quillox
