#include "engine/mail_safety_scan.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/dbcs.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define QUILLOX_SJIS_SCAN_SIMD 1
#include <immintrin.h>
#else
#define QUILLOX_SJIS_SCAN_SIMD 0
#endif

namespace quillox::internal {

namespace {

// Byte by byte, with a table of what each byte is at a character start.
bool ScanScalar(const char* text, size_t size) {
  const char* p = text;
  const char* end = p + size;
  // 0: a byte of its own that is sendable (or no character); 1: the lead
  // byte of a JIS X 0208 character; 2: unsendable.
  static constexpr std::array<unsigned char, 256> kKind = [] {
    std::array<unsigned char, 256> k{};
    for (int b = 0x81; b <= 0xFC; ++b) {
      if (IsLeadByte(static_cast<unsigned char>(b))) {
        k[b] = (b <= 0x84 || (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA)) ? 1 : 2;
      }
    }
    for (int b = 0xA1; b <= 0xDF; ++b) k[b] = 2;  // half-width katakana
    return k;
  }();
  // The bytes a character of each kind moves on by; 0 for an unsendable
  // one.
  static constexpr std::array<unsigned char, 256> kStep = [] {
    std::array<unsigned char, 256> st{};
    for (int b = 0; b < 256; ++b) st[b] = kKind[b] == 0 ? 1 : kKind[b] == 1 ? 2 : 0;
    return st;
  }();
  // Four characters a step while they lie within the text for certain (at
  // most two bytes each, and the byte after them), eight ASCII bytes a
  // step; the loop below takes the rest and whatever stopped this one. An
  // unsendable byte moves on by 0, so the steps after it stay there and it
  // is found after the fourth.
  while (end - p >= 9) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if ((v & 0x8080808080808080u) == 0) {
      p += 8;
      continue;
    }
    p += kStep[static_cast<unsigned char>(p[0])];
    p += kStep[static_cast<unsigned char>(p[0])];
    p += kStep[static_cast<unsigned char>(p[0])];
    p += kStep[static_cast<unsigned char>(p[0])];
    if (kStep[static_cast<unsigned char>(p[0])] == 0) break;
  }
  while (p < end) {
    const unsigned char k = kKind[static_cast<unsigned char>(*p)];
    if (k == 1) {
      p += 2;  // a lead byte: its trail byte is never looked at
      continue;
    }
    if (k == 2) return end - p < 2 && IsLeadByte(*p);  // a lead byte alone at the end is none
    ++p;
    // After an ASCII byte, eight more at a time.
    while (end - p >= 8) {
      uint64_t v;
      std::memcpy(&v, p, sizeof v);
      if ((v & 0x8080808080808080u) != 0) break;
      p += 8;
    }
  }
  return true;
}

#if QUILLOX_SJIS_SCAN_SIMD

// What up to 64 consecutive bytes are, bit k for byte k.
struct ByteMasks {
  uint64_t lead;        // lead bytes (IsLeadByte)
  uint64_t unsendable;  // bytes that are unsendable where a character starts
};

ByteMasks operator|(ByteMasks a, ByteMasks b) {
  return {a.lead | b.lead, a.unsendable | b.unsendable};
}
ByteMasks operator<<(ByteMasks m, size_t n) { return {m.lead << n, m.unsendable << n}; }
ByteMasks operator>>(ByteMasks m, size_t n) { return {m.lead >> n, m.unsendable >> n}; }

// The trail bytes of a block, bit k for byte k, and whether the byte after
// the block is one. `trail_in` is 1 when the first byte of the block is the
// trail of a character begun in the block before.
//
// A trail byte follows a lead byte that starts a character. Lead bytes
// come in runs (a trail byte of the block before excluded): the first byte
// of a run starts a character and takes the second as its trail, the third
// starts one, and so on; after a run whose last byte starts a character
// the next byte, whatever it is, is a trail too. So within a run the bytes
// at an even distance from its first byte start characters.
//
// (lead << 1 | odd bits) - lead is lead plus the odd bits that follow no
// lead byte. Of a run's bytes that is only its first, when it is odd: the
// carry clears such a run and sets the byte after it; a run that begins on
// an even bit stays as it is. Flipping the odd bits then leaves, in a run
// that began on an odd bit, its odd bytes, and in one that began on an even
// bit its even bytes: the bytes that start characters; after the run, the
// byte that follows a run's last byte when that one starts a character;
// and nothing elsewhere. The trail bytes are the run bytes not so marked
// and the bytes after runs that are. Bit k depends on the lead bytes
// before byte k only, so a block whose lead bits end early still tells
// whether the byte after its last one is a trail.
struct Trails {
  uint64_t trail;
  uint64_t trail_out;  // 1 when the byte after the 64 of the block is a trail
};
inline Trails FindTrails(uint64_t lead_bytes, uint64_t trail_in) {
  constexpr uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAu;
  const uint64_t lead = lead_bytes & ~trail_in;
  const uint64_t marks = (((lead << 1) | kOddBits) - lead) ^ kOddBits;
  return {marks ^ (lead_bytes | trail_in), (marks & lead_bytes) >> 63};
}
inline uint64_t TrailBytes(uint64_t lead_bytes, uint64_t trail_in) {
  return FindTrails(lead_bytes, trail_in).trail;
}

// The unsendable bytes of a block that start a character; `trail_in`
// becomes the same for the block after.
inline uint64_t UnsendableStarts(ByteMasks m, uint64_t& trail_in) {
  const Trails t = FindTrails(m.lead, trail_in);
  trail_in = t.trail_out;
  return m.unsendable & ~t.trail;
}

// The last block of a text, `size` (1-64) bytes long: whether it has no
// unsendable character start but a lead byte alone at its end.
inline bool LastBlockSendable(ByteMasks m, uint64_t trail_in, size_t size) {
  const uint64_t bad = UnsendableStarts(m, trail_in);
  const uint64_t last = uint64_t{1} << (size - 1);
  return (bad & ~(m.lead & last)) == 0;
}

// Texts shorter than this are walked byte by byte: for them that costs
// less than setting up the masks.
constexpr size_t kShortText = 16;

// --- SSE2: ranges of bytes by signed comparison -------------------------

// The bytes of `v` within lo..hi.
inline __m128i InRange(__m128i v, unsigned char lo, unsigned char hi) {
  // lo..hi moved to the bottom of the signed bytes, -128..-128+(hi-lo).
  const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(hi - lo - 127)));
}

inline ByteMasks Sse2Masks(__m128i v) {
  const __m128i lead = _mm_or_si128(InRange(v, 0x81, 0x9F), InRange(v, 0xE0, 0xFC));
  const __m128i unsendable = _mm_or_si128(
      _mm_or_si128(InRange(v, 0xA1, 0xDF), InRange(v, 0x85, 0x87)), InRange(v, 0xEB, 0xFC));
  return {static_cast<uint32_t>(_mm_movemask_epi8(lead)),
          static_cast<uint32_t>(_mm_movemask_epi8(unsendable))};
}
inline ByteMasks Sse2Masks16(const char* p) {
  return Sse2Masks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline ByteMasks Sse2Block(const char* p) {
  return Sse2Masks16(p) | Sse2Masks16(p + 16) << 16 | Sse2Masks16(p + 32) << 32 |
         Sse2Masks16(p + 48) << 48;
}
// The masks of the last `rest` (1-64) bytes of a text of `size` (16 or
// more) bytes. Loads lie within the text: they may overlap, and bytes loaded twice
// give the same bits twice.
inline ByteMasks Sse2Tail(const char* text, size_t size, size_t rest) {
  if (size >= 64) return Sse2Block(text + size - 64) >> (64 - rest);
  ByteMasks m = Sse2Masks16(text + size - 16) << (size - 16);
  for (size_t k = 0; k + 16 < size; k += 16) m = m | Sse2Masks16(text + k) << k;
  return m;
}

bool ScanSse2(const char* text, size_t size) {
  if (size < kShortText) return ScanScalar(text, size);
  uint64_t trail_in = 0;
  size_t i = 0;
  for (; size - i > 64; i += 64) {
    if (UnsendableStarts(Sse2Block(text + i), trail_in) != 0) return false;
  }
  return LastBlockSendable(Sse2Tail(text, size, size - i), trail_in, size - i);
}

// --- AVX2: bytes classed by two table look-ups, on the high and the low
// half of each byte ---------------------------------------------------------
//
// Each bit of a class stands for one high half and the low halves that go
// with it; a byte has the bit when both of its halves have it. The lead
// bits are the low three and the unsendable ones the high five, so that a
// saturating addition moves either group's "any bit set" to the sign bit.
constexpr unsigned char kLead8 = 0x01;    // 0x81-0x8F
constexpr unsigned char kLeadAll = 0x02;  // 0x90-0x9F, 0xE0-0xEF
constexpr unsigned char kLeadF = 0x04;    // 0xF0-0xFC
constexpr unsigned char kBad8 = 0x08;     // 0x85-0x87
constexpr unsigned char kBadA = 0x10;     // 0xA1-0xAF
constexpr unsigned char kBadAll = 0x20;   // 0xB0-0xDF
constexpr unsigned char kBadE = 0x40;     // 0xEB-0xEF
constexpr unsigned char kBadF = 0x80;     // 0xF0-0xFC

constexpr std::array<unsigned char, 16> kHighHalf = [] {
  std::array<unsigned char, 16> t{};  // ASCII has no bit
  t[0x8] = kLead8 | kBad8;
  t[0x9] = kLeadAll;
  t[0xA] = kBadA;
  t[0xB] = t[0xC] = t[0xD] = kBadAll;
  t[0xE] = kLeadAll | kBadE;
  t[0xF] = kLeadF | kBadF;
  return t;
}();
constexpr std::array<unsigned char, 16> kLowHalf = [] {
  std::array<unsigned char, 16> t{};
  for (int lo = 0; lo < 16; ++lo) {
    unsigned char bits = kLeadAll | kBadAll;
    if (lo != 0) bits |= kLead8 | kBadA;
    if (lo >= 5 && lo <= 7) bits |= kBad8;
    if (lo >= 0xB) bits |= kBadE;
    if (lo <= 0xC) bits |= kLeadF | kBadF;
    t[lo] = bits;
  }
  return t;
}();

// The vectors the AVX2 scan works with. They are read from memory, as
// operands of the instructions that use them; a compiler that sees their
// values builds each anew in every call, in two or three instructions.
struct alignas(32) Avx2Vectors {
  unsigned char high_table[32];  // kHighHalf in both 128-bit lanes
  unsigned char low_table[32];
  unsigned char nibble[32];
  unsigned char to_bad_sign[32];   // class + 0x78 >= 0x80: unsendable
  unsigned char to_lead_sign[32];  // class << 5 + 0x60 >= 0x80: a lead byte
};
constexpr Avx2Vectors kAvx2Vectors = [] {
  Avx2Vectors v{};
  for (int k = 0; k < 32; ++k) {
    v.high_table[k] = kHighHalf[k % 16];
    v.low_table[k] = kLowHalf[k % 16];
    v.nibble[k] = 0x0F;
    v.to_bad_sign[k] = 0x78;
    v.to_lead_sign[k] = 0x60;
  }
  return v;
}();

#define QUILLOX_AVX2 __attribute__((target("avx2,bmi")))

// The vectors, loaded once per scan from where a compiler cannot see their
// values.
struct Avx2Registers {
  __m256i high_table, low_table, nibble, to_bad_sign, to_lead_sign;
};
QUILLOX_AVX2 inline __m256i Load32(const unsigned char (&bytes)[32]) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}
QUILLOX_AVX2 inline Avx2Registers LoadAvx2Registers() {
  const Avx2Vectors* v = &kAvx2Vectors;
  asm("" : "+r"(v));
  return {Load32(v->high_table), Load32(v->low_table), Load32(v->nibble), Load32(v->to_bad_sign),
          Load32(v->to_lead_sign)};
}
QUILLOX_AVX2 inline __m128i LowHalf(__m256i x) { return _mm256_castsi256_si128(x); }

// The class bits of each byte of `v`: those its high nibble has in `high`
// and its low nibble in `low` (`nibble`: 0x0F in every byte).
QUILLOX_AVX2 inline __m256i NibbleClasses(__m256i v, __m256i high, __m256i low, __m256i nibble) {
  return _mm256_and_si256(
      _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)),
      _mm256_shuffle_epi8(low, _mm256_and_si256(v, nibble)));
}
QUILLOX_AVX2 inline __m128i NibbleClasses(__m128i v, __m128i high, __m128i low, __m128i nibble) {
  return _mm_and_si128(_mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(v, 4), nibble)),
                       _mm_shuffle_epi8(low, _mm_and_si128(v, nibble)));
}

// The class bits of each byte, and from them the masks: a byte is
// unsendable when its class is 0x08 or more, and a lead byte when its
// class moved up by five bits is 0x20 or more (the 16-bit shift brings the
// top bits of the byte below into the low five, which stay under 0x20).
QUILLOX_AVX2 inline ByteMasks Avx2Masks32(__m256i v, const Avx2Registers& r) {
  const __m256i bits = NibbleClasses(v, r.high_table, r.low_table, r.nibble);
  const __m256i bad = _mm256_adds_epu8(bits, r.to_bad_sign);
  const __m256i lead = _mm256_adds_epu8(_mm256_slli_epi16(bits, 5), r.to_lead_sign);
  return {static_cast<uint32_t>(_mm256_movemask_epi8(lead)),
          static_cast<uint32_t>(_mm256_movemask_epi8(bad))};
}
QUILLOX_AVX2 inline ByteMasks Avx2Masks16(__m128i v, const Avx2Registers& r) {
  const __m128i bits =
      NibbleClasses(v, LowHalf(r.high_table), LowHalf(r.low_table), LowHalf(r.nibble));
  const __m128i bad = _mm_adds_epu8(bits, LowHalf(r.to_bad_sign));
  const __m128i lead = _mm_adds_epu8(_mm_slli_epi16(bits, 5), LowHalf(r.to_lead_sign));
  return {static_cast<uint32_t>(_mm_movemask_epi8(lead)),
          static_cast<uint32_t>(_mm_movemask_epi8(bad))};
}
QUILLOX_AVX2 inline ByteMasks Avx2Block(const char* p, const Avx2Registers& r) {
  return Avx2Masks32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), r) |
         Avx2Masks32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), r) << 32;
}

QUILLOX_AVX2 inline __m256i Load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
QUILLOX_AVX2 inline __m128i Load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
QUILLOX_AVX2 inline bool Avx2Ascii(__m256i a, __m256i b) {
  return _mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0;
}

// Whether a text of `size` (1-64) bytes passes when these unsendable bytes
// start characters: it does when the only one is a lead byte alone at its
// end, which is no character.
inline bool OnlyLeadAlone(uint64_t unsendable_starts, uint64_t lead, size_t size) {
  const uint64_t last = uint64_t{1} << (size - 1);
  return (unsendable_starts & ~(lead & last)) == 0;
}

// A text of 16 to 64 bytes: two loads that may overlap.
QUILLOX_AVX2 inline bool Avx2ShortText(const char* text, size_t size, const Avx2Registers& r) {
  ByteMasks m;
  if (size >= 32) {
    const __m256i a = Load32(text);
    const __m256i b = Load32(text + size - 32);
    if (Avx2Ascii(a, b)) return true;
    m = Avx2Masks32(a, r) | Avx2Masks32(b, r) << (size - 32);
  } else {
    const __m128i a = Load16(text);
    const __m128i b = Load16(text + size - 16);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) return true;
    m = Avx2Masks16(a, r) | Avx2Masks16(b, r) << (size - 16);
  }
  const uint64_t bad = m.unsendable & ~TrailBytes(m.lead, 0);
  return bad == 0 || OnlyLeadAlone(bad, m.lead, size);
}

// A text of more than 64 bytes. Blocks of ASCII at its start are passed
// over with one test each (a line is mostly all ASCII or all Japanese).
// The rest is taken in blocks of 64 that end at the text's end, and a first
// block of 32 or 64 bytes that covers the bytes before them; the trail
// bytes of the first block tell whether the second begins with a trail.
// The last byte of the text is the last of a block, so that a lead byte
// alone at the end is looked at only once a block finds unsendable bytes.
QUILLOX_AVX2 inline bool Avx2LongText(const char* text, size_t size, const Avx2Registers& r) {
  const char* const end = text + size;
  const char* const last_block = end - 64;
  const char* p = text;
  for (;;) {
    const __m256i a = Load32(p);
    const __m256i b = Load32(p + 32);
    if (!Avx2Ascii(a, b)) break;
    p += 64;
    if (p >= last_block) {
      // What is left lies in the last 64 bytes, and what comes before it
      // is ASCII: those bytes are characters of their own.
      const __m256i c = Load32(last_block);
      const __m256i d = Load32(last_block + 32);
      if (Avx2Ascii(c, d)) return true;
      const ByteMasks m = Avx2Masks32(c, r) | Avx2Masks32(d, r) << 32;
      const uint64_t bad = m.unsendable & ~TrailBytes(m.lead, 0);
      return bad == 0 || OnlyLeadAlone(bad, m.lead, 64);
    }
  }
  // end - p > 64. The first block holds `first` bytes that no later block
  // does, 1-64.
  const size_t first = ((static_cast<size_t>(end - p) - 1) & 63) + 1;
  uint64_t trail_in;
  {
    const ByteMasks m =
        first <= 32 ? Avx2Masks32(Load32(p), r) : Avx2Block(p, r);
    const Trails t = FindTrails(m.lead, 0);
    if ((m.unsendable & ~t.trail) != 0) return false;
    trail_in = first < 64 ? (t.trail >> first) & 1 : t.trail_out;
  }
  for (const char* q = p + first;; q += 64) {
    const ByteMasks m = Avx2Block(q, r);
    const Trails t = FindTrails(m.lead, trail_in);
    const uint64_t bad = m.unsendable & ~t.trail;
    if (bad != 0) return q == last_block && OnlyLeadAlone(bad, m.lead, 64);
    if (q == last_block) return true;
    trail_in = t.trail_out;
  }
}

// The exact look: what the first look below falls back on.
QUILLOX_AVX2 __attribute__((noinline)) bool ScanAvx2Exact(const char* text, size_t size) {
  const Avx2Registers r = LoadAvx2Registers();
  return size <= 64 ? Avx2ShortText(text, size, r) : Avx2LongText(text, size, r);
}

// --- AVX2, the first look ----------------------------------------------
//
// It takes every byte 0x80 or more for a lead byte, which its sign bit
// tells without a table, and looks for "odd" bytes: 0x80, 0x84-0x87 and
// 0xA0-0xFF, every byte 0x80 or more but the lead bytes of the common
// JIS X 0208 characters. Up to the first character start where a byte 0x80
// or more is no lead byte, it finds the same starts as the exact rule, and
// that byte is odd (0x80, 0xA0-0xDF, 0xFD-0xFF); every unsendable character
// starts with an odd byte too (0x85-0x87, 0xA1-0xDF, 0xEB-0xFC). So a text
// where no odd byte starts a character is all sendable, and only a text
// where one does needs the exact look. The odd bytes take in the lead bytes
// of two rare kinds of sendable characters, the box-drawing ones (0x84) and
// the kanji 0xE0-0xEA, so that one comparison tells them: a line with one
// of those goes on to the exact look.
//
// XOR 0x9B moves the other lead bytes, 0x81-0x83 and 0x88-0x9F, onto
// 0x00-0x1A, the odd bytes onto 0x1B-0x7F and ASCII onto 0x80-0xFF: as a
// signed byte an odd one is more than 0x1A, and no other is.
constexpr unsigned char kOddFlip = 0x9B;
constexpr signed char kLastCommonLead = 0x1A;  // after the flip

constexpr bool IsOddByte(int b) {
  return b == 0x80 || (b >= 0x84 && b <= 0x87) || b >= 0xA0;
}
constexpr bool FlipTellsOddBytes() {
  for (int b = 0; b < 256; ++b) {
    if ((static_cast<signed char>(b ^ kOddFlip) > kLastCommonLead) != IsOddByte(b)) return false;
  }
  return true;
}
static_assert(FlipTellsOddBytes());

// The two vectors of the comparison, read from memory where a compiler
// cannot see their values (else it builds each anew in every call, in
// three instructions).
struct alignas(32) Avx2OddVectors {
  unsigned char flip[32];
  unsigned char last_common_lead[32];
};
constexpr Avx2OddVectors kAvx2OddVectors = [] {
  Avx2OddVectors v{};
  for (int k = 0; k < 32; ++k) {
    v.flip[k] = kOddFlip;
    v.last_common_lead[k] = static_cast<unsigned char>(kLastCommonLead);
  }
  return v;
}();
struct Avx2OddRegisters {
  __m256i flip, last_common_lead;
};
QUILLOX_AVX2 inline Avx2OddRegisters LoadAvx2OddRegisters() {
  const Avx2OddVectors* v = &kAvx2OddVectors;
  asm("" : "+r"(v));
  return {Load32(v->flip), Load32(v->last_common_lead)};
}

QUILLOX_AVX2 inline uint32_t HighBytes(__m256i v) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}
QUILLOX_AVX2 inline uint32_t OddBytes(__m256i v, const Avx2OddRegisters& r) {
  const __m256i flipped = _mm256_xor_si256(v, r.flip);
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(flipped, r.last_common_lead)));
}
QUILLOX_AVX2 inline uint32_t HighBytes(__m128i v) {
  return static_cast<uint32_t>(_mm_movemask_epi8(v));
}
QUILLOX_AVX2 inline uint32_t OddBytes(__m128i v, const Avx2OddRegisters& r) {
  const __m128i flipped = _mm_xor_si128(v, LowHalf(r.flip));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(flipped, LowHalf(r.last_common_lead))));
}

// The bytes of a block that start characters, among its high bytes, when
// every high byte is taken for a lead byte. Odd bytes are high bytes, and
// of those FindTrails marks exactly the ones that start characters, so no
// trail mask is needed to find the odd starts.
struct HighStarts {
  uint64_t starts;     // valid at the high bytes only
  uint64_t trail_out;  // 1 when the byte after the 64 of the block is a trail
};
inline HighStarts FindHighStarts(uint64_t high, uint64_t trail_in) {
  constexpr uint64_t kOddBits = 0xAAAAAAAAAAAAAAAAu;
  const uint64_t lead = high & ~trail_in;
  const uint64_t marks = (((lead << 1) | kOddBits) - lead) ^ kOddBits;
  return {marks, (marks & high) >> 63};
}

// Whether no odd byte of a text of up to 64 bytes, with these masks,
// starts a character.
inline bool NoOddStart(uint64_t high, uint64_t odd) {
  return (odd & FindHighStarts(high, 0).starts) == 0;
}

// Texts of 16 to 64 bytes, by two loads that may overlap.
template <class Vector>
QUILLOX_AVX2 inline bool Avx2FirstLookShort(const char* text, size_t size) {
  constexpr size_t kWidth = sizeof(Vector);
  Vector a, b;
  std::memcpy(&a, text, kWidth);
  std::memcpy(&b, text + size - kWidth, kWidth);
  const uint64_t high = HighBytes(a) | uint64_t{HighBytes(b)} << (size - kWidth);
  if (high == 0) return true;
  const Avx2OddRegisters r = LoadAvx2OddRegisters();
  const uint64_t odd = OddBytes(a, r) | uint64_t{OddBytes(b, r)} << (size - kWidth);
  return NoOddStart(high, odd) || ScanAvx2Exact(text, size);
}

// Texts of 4 to 15 bytes, by two loads of `kWidth` (4 or 8) bytes that may
// overlap, each into the low bytes of a vector whose other bytes are zero
// (neither high nor odd). One where an odd byte starts a character is
// walked byte by byte.
template <size_t kWidth>
QUILLOX_AVX2 inline bool Avx2FirstLookTiny(const char* text, size_t size) {
  __m128i a, b;
  if constexpr (kWidth == 8) {
    uint64_t x, y;
    std::memcpy(&x, text, 8);
    std::memcpy(&y, text + size - 8, 8);
    a = _mm_cvtsi64_si128(static_cast<long long>(x));
    b = _mm_cvtsi64_si128(static_cast<long long>(y));
  } else {
    uint32_t x, y;
    std::memcpy(&x, text, 4);
    std::memcpy(&y, text + size - 4, 4);
    a = _mm_cvtsi32_si128(static_cast<int>(x));
    b = _mm_cvtsi32_si128(static_cast<int>(y));
  }
  const uint64_t high = HighBytes(a) | uint64_t{HighBytes(b)} << (size - kWidth);
  if (high == 0) return true;
  const Avx2OddRegisters r = LoadAvx2OddRegisters();
  const uint64_t odd = OddBytes(a, r) | uint64_t{OddBytes(b, r)} << (size - kWidth);
  return NoOddStart(high, odd) || ScanScalar(text, size);
}

// Texts of more than 64 bytes. Blocks of ASCII at the start are passed
// over with one test each (a line is mostly all ASCII or all Japanese);
// from the first block that is not, blocks of 64 follow each other, and the
// last one (of 32 bytes when fewer are left) ends at the text's end,
// overlapping the one before: where it begins, the trail bytes of that one
// tell whether it begins with a trail.
// When the exact look is needed it starts where that ASCII ends: ASCII
// bytes before a text change nothing in it.
QUILLOX_AVX2 inline bool Avx2FirstLookLong(const char* text, size_t size) {
  const char* const end = text + size;
  const char* const last_block = end - 64;
  const char* p = text;
  __m256i a, b;
  uint64_t high;
  for (;;) {
    a = Load32(p);
    b = Load32(p + 32);
    high = HighBytes(a) | uint64_t{HighBytes(b)} << 32;
    if (high != 0) break;
    p += 64;
    if (p >= last_block) {
      // What is left lies in the last 64 bytes, and what comes before it
      // is ASCII: those bytes are characters of their own.
      a = Load32(last_block);
      b = Load32(last_block + 32);
      high = HighBytes(a) | uint64_t{HighBytes(b)} << 32;
      if (high == 0) return true;
      const Avx2OddRegisters r = LoadAvx2OddRegisters();
      const uint64_t odd = OddBytes(a, r) | uint64_t{OddBytes(b, r)} << 32;
      return NoOddStart(high, odd) || ScanAvx2Exact(last_block, 64);
    }
  }
  const char* const start = p;
  const Avx2OddRegisters r = LoadAvx2OddRegisters();
  uint64_t trail_in = 0;
  for (;;) {
    const uint64_t odd = OddBytes(a, r) | uint64_t{OddBytes(b, r)} << 32;
    const HighStarts s = FindHighStarts(high, trail_in);
    if ((odd & s.starts) != 0) return ScanAvx2Exact(start, static_cast<size_t>(end - start));
    const char* next = p + 64;
    if (next > last_block) {
      if (p == last_block) return true;
      // The trail bytes of this block, bit k for byte k: the high bytes
      // that start no character, and the others that FindHighStarts marks
      // (bit 0 aside, which `trail_in` sets and the shift never reaches).
      const uint64_t trail = s.starts ^ high;
      if (end - next < 32) {
        // Fewer than 32 bytes are left: the last 32 bytes of the text
        // take them.
        const char* const last_half = end - 32;
        const __m256i c = Load32(last_half);
        const uint64_t c_high = HighBytes(c);
        const uint64_t c_odd = OddBytes(c, r);
        return (c_odd & FindHighStarts(c_high, (trail >> (last_half - p)) & 1).starts) == 0 ||
               ScanAvx2Exact(start, static_cast<size_t>(end - start));
      }
      trail_in = (trail >> (last_block - p)) & 1;
      next = last_block;
    } else {
      trail_in = s.trail_out;
    }
    p = next;
    a = Load32(p);
    b = Load32(p + 32);
    high = HighBytes(a) | uint64_t{HighBytes(b)} << 32;
  }
}

QUILLOX_AVX2 bool ScanAvx2(const char* text, size_t size) {
  // Most of a draft's text is in lines longer than 64 bytes.
  if (size > 64) return Avx2FirstLookLong(text, size);
  if (size >= kShortText) {
    return size >= 32 ? Avx2FirstLookShort<__m256i>(text, size)
                      : Avx2FirstLookShort<__m128i>(text, size);
  }
  if (size >= 8) return Avx2FirstLookTiny<8>(text, size);
  return size >= 4 ? Avx2FirstLookTiny<4>(text, size) : ScanScalar(text, size);
}

#undef QUILLOX_AVX2

#endif  // QUILLOX_SJIS_SCAN_SIMD

}  // namespace

bool CanUseSjisScan(SjisScan scan) {
  switch (scan) {
    case SjisScan::kScalar:
      return true;
    case SjisScan::kSse2:
      return QUILLOX_SJIS_SCAN_SIMD != 0;
    case SjisScan::kAvx2:
#if QUILLOX_SJIS_SCAN_SIMD
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#else
      return false;
#endif
  }
  return false;
}

SjisScan ChosenSjisScan() {
  static const SjisScan chosen = CanUseSjisScan(SjisScan::kAvx2)   ? SjisScan::kAvx2
                                 : CanUseSjisScan(SjisScan::kSse2) ? SjisScan::kSse2
                                                                   : SjisScan::kScalar;
  return chosen;
}

bool SjisAllSendable(const char* text, size_t size, SjisScan scan) {
  switch (scan) {
#if QUILLOX_SJIS_SCAN_SIMD
    case SjisScan::kAvx2:
      return ScanAvx2(text, size);
    case SjisScan::kSse2:
      return ScanSse2(text, size);
#endif
    default:
      return ScanScalar(text, size);
  }
}

namespace {

// The first call chooses the scan for all that follow.
bool ChooseSjisScanAndRun(const char* text, size_t size) {
  SjisScanFunction chosen = &ScanScalar;
#if QUILLOX_SJIS_SCAN_SIMD
  if (ChosenSjisScan() == SjisScan::kAvx2) {
    chosen = &ScanAvx2;
  } else if (ChosenSjisScan() == SjisScan::kSse2) {
    chosen = &ScanSse2;
  }
#endif
  chosenSjisScan.store(chosen, std::memory_order_relaxed);
  return chosen(text, size);
}

}  // namespace

std::atomic<SjisScanFunction> chosenSjisScan{&ChooseSjisScanAndRun};

}  // namespace quillox::internal
