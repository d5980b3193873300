#include "engine/mail_safety.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "engine/message_texts.h"
#include "engine/messages.h"
#include "base/dbcs.h"
#include "engine/unicode_width.h"

namespace quillox {

namespace {

// One conversion of glibc's iconv, opened for the life of the program.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `in` converted, or nullopt.
  std::optional<std::string> Convert(std::string_view in) const {
    if (!ok()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0 ||
        iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - dst_left);
    return out;
  }

  // Converts `in`, a run of pieces that each end in a line feed, in one
  // go, and calls `each` with the conversion of every piece that converts
  // whole (its line feed left out); a piece that does not is passed over.
  // Works only for encodings without shift states.
  template <class Each>
  void ConvertPieces(std::string_view in, Each&& each) const {
    if (!ok()) return;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    size_t done = 0;  // bytes of `out` up to the end of the last whole piece
    while (src_left > 0) {
      char* dst = out.data() + done;
      size_t dst_left = out.size() - done;
      const bool failed = iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1);
      const std::string_view converted(out.data(), out.size() - dst_left);
      const size_t piece_end = converted.rfind('\n');
      done = piece_end == std::string_view::npos ? 0 : piece_end + 1;
      if (failed) {
        // What the failed piece gave so far is dropped with it.
        const void* feed = std::memchr(src, '\n', src_left);
        const size_t skip =
            feed ? static_cast<size_t>(static_cast<const char*>(feed) - src) + 1 : src_left;
        src += skip;
        src_left -= skip;
        // No state to reset: without shift states a failure leaves none.
      }
    }
    std::string_view all(out.data(), done);
    while (!all.empty()) {
      const size_t feed = all.find('\n');
      each(all.substr(0, feed));
      all.remove_prefix(feed + 1);
    }
  }

 private:
  iconv_t cd_;
};

const Converter& FromCp932() {
  static const Converter c("UTF-8", "CP932");
  return c;
}
const Converter& ToCp932() {
  static const Converter c("CP932", "UTF-8");
  return c;
}

char32_t FirstCodePoint(std::string_view utf8) {
  char32_t cp = 0;
  if (utf8.empty() || DecodeUtf8(utf8.data(), utf8.data() + utf8.size(), &cp) == 0) return 0;
  return cp;
}

// The characters of JIS X 0208 below U+10000, as code page 932 maps its
// JIS X 0208 rows (the wave dash as U+FF5E) and as EUC-JP maps them (the
// wave dash as U+301C): a Linux draft may hold either form.
// One bit a code point below U+10000, 64 to a word.
using BmpBits = std::array<uint64_t, 0x10000 / 64>;
bool Has(const BmpBits& bits, char32_t cp) { return bits[cp >> 6] >> (cp & 63) & 1; }

const BmpBits& Jis0208() {
  static const BmpBits set = [] {
    BmpBits s{};
    const auto mark = [&s](std::string_view u) {
      const char32_t cp = FirstCodePoint(u);
      if (cp >= 0x80 && cp < 0x10000) s[cp >> 6] |= uint64_t{1} << (cp & 63);
    };
    // Every code of the rows, each with a line feed after it, converted at
    // once: one conversion a code costs more than all the rest.
    std::string codes;
    for (int lead = 0x81; lead <= 0xEA; ++lead) {
      if (lead >= 0x85 && lead <= 0x87) continue;  // the NEC row and two empty ones
      if (lead >= 0xA0 && lead <= 0xDF) continue;  // single bytes
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        codes += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
      }
    }
    FromCp932().ConvertPieces(codes, mark);
    codes.clear();
    for (int row = 0xA1; row <= 0xFE; ++row) {
      for (int col = 0xA1; col <= 0xFE; ++col) {
        codes += {static_cast<char>(row), static_cast<char>(col), '\n'};
      }
    }
    const Converter euc("UTF-8", "EUC-JP");
    euc.ConvertPieces(codes, mark);
    return s;
  }();
  return set;
}


// The verdict on the three bytes of a lead E0-EF and two continuation
// bytes, by the value their bits make: that of JIS X 0208 where they are a
// character, and sendable where they are none (an overlong form, below
// U+0800, or a surrogate): the check character by character skips those
// bytes one by one.
// The table is looked up by the bits of the first two bytes that choose
// the word (the low four of the lead, the low six of the next byte, as they
// stand in the bytes read at once) and the third byte's low six choose the
// bit: two operations fewer a character than putting the value together.
const uint64_t* ThreeByteSendable() {
  static std::array<uint64_t, 0x4000> words{};
  static const bool built = [] {
    BmpBits s = Jis0208();
    std::fill(s.begin(), s.begin() + 0x800 / 64, ~uint64_t{0});
    std::fill(s.begin() + 0xD800 / 64, s.begin() + 0xE000 / 64, ~uint64_t{0});
    for (uint32_t lead = 0; lead < 16; ++lead) {
      for (uint32_t second = 0; second < 64; ++second) {
        words[lead | second << 8] = s[lead << 6 | second];
      }
    }
    return true;
  }();
  (void)built;
  return words.data();
}

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
constexpr char16_t kFullWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
constexpr char32_t kHalfVoiced = 0xFF9E;
constexpr char32_t kHalfSemiVoiced = 0xFF9F;

// The kana with the (semi-)voiced mark, when JIS X 0208 has it; else 0.
char32_t Voiced(char32_t kana, char32_t mark) {
  const bool ha_row =
      kana == 0x30CF || kana == 0x30D2 || kana == 0x30D5 || kana == 0x30D8 || kana == 0x30DB;
  if (mark == kHalfSemiVoiced) return ha_row ? kana + 2 : 0;
  if (kana == 0x30A6) return 0x30F4;  // ヴ
  if (ha_row || (kana >= 0x30AB && kana <= 0x30C1 && (kana - 0x30AB) % 2 == 0) || kana == 0x30C4 ||
      kana == 0x30C6 || kana == 0x30C8) {
    return kana + 1;
  }
  return 0;
}

struct Plain {
  char32_t cp;
  const char* text;  // UTF-8
};
// The usual characters outside JIS X 0208 and their plain forms.
constexpr Plain kPlainForms[] = {
    {0x2160, "I"},        {0x2161, "II"},         {0x2162, "III"},        {0x2163, "IV"},
    {0x2164, "V"},        {0x2165, "VI"},         {0x2166, "VII"},        {0x2167, "VIII"},
    {0x2168, "IX"},       {0x2169, "X"},          {0x2170, "i"},          {0x2171, "ii"},
    {0x2172, "iii"},      {0x2173, "iv"},         {0x2174, "v"},          {0x2175, "vi"},
    {0x2176, "vii"},      {0x2177, "viii"},       {0x2178, "ix"},         {0x2179, "x"},
    {0x3231, "(株)"},     {0x3232, "(有)"},       {0x3239, "(代)"},       {0x32A4, "(上)"},
    {0x32A5, "(中)"},     {0x32A6, "(下)"},       {0x32A7, "(左)"},       {0x32A8, "(右)"},
    {0x3349, "ミリ"},     {0x3314, "キロ"},       {0x3322, "センチ"},     {0x334D, "メートル"},
    {0x3318, "グラム"},   {0x3327, "トン"},       {0x3303, "アール"},     {0x3336, "ヘクタール"},
    {0x3351, "リットル"}, {0x3357, "ワット"},     {0x330D, "カロリー"},   {0x3326, "ドル"},
    {0x3323, "セント"},   {0x332B, "パーセント"}, {0x334A, "ミリバール"}, {0x333B, "ページ"},
    {0x339C, "mm"},       {0x339D, "cm"},         {0x339E, "km"},         {0x338E, "mg"},
    {0x338F, "kg"},       {0x33C4, "cc"},         {0x33A1, "m2"},         {0x2116, "No."},
    {0x2121, "TEL"},      {0x337B, "平成"},       {0x337C, "昭和"},       {0x337D, "大正"},
    {0x337E, "明治"},     {0x301D, "“"},          {0x301F, "”"},
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The plain form (UTF-8) of a character and what belongs to it, given as
// UTF-8, or nullopt when it has none.
std::optional<std::string> PlainForm(std::string_view unit) {
  std::string out;
  const char* p = unit.data();
  const char* end = p + unit.size();
  char32_t last_kana = 0;  // a full-width kana just written from a half-width one
  while (p < end) {
    char32_t cp = 0;
    const int n = DecodeUtf8(p, end, &cp);
    if (n == 0) return std::nullopt;
    p += n;
    if ((cp == kHalfVoiced || cp == kHalfSemiVoiced) && last_kana != 0) {
      const char32_t voiced = Voiced(last_kana, cp);
      if (voiced != 0) {
        // Replace the kana just written by its voiced form.
        out.resize(out.size() - 3);
        AppendUtf8(out, voiced);
        last_kana = 0;
        continue;
      }
    }
    last_kana = 0;
    if (cp >= 0xFF61 && cp <= 0xFF9F) {
      const char32_t full = kFullWidthKana[cp - 0xFF61];
      AppendUtf8(out, full);
      last_kana = full;
    } else if (cp >= 0x2460 && cp <= 0x2473) {
      out += "(" + std::to_string(cp - 0x2460 + 1) + ")";
    } else if (internal::IsSendable(cp)) {
      AppendUtf8(out, cp);
    } else {
      const auto* plain = std::find_if(std::begin(kPlainForms), std::end(kPlainForms),
                                       [cp](const Plain& f) { return f.cp == cp; });
      if (plain == std::end(kPlainForms)) return std::nullopt;
      out += plain->text;
    }
  }
  return out;
}

void AddDistinct(std::vector<std::string>& list, std::string_view unit) {
  if (std::find(list.begin(), list.end(), unit) == list.end()) list.emplace_back(unit);
}

// The length of the character at `p` in Shift_JIS, with a half-width voiced
// mark after a half-width kana, and whether ISO-2022-JP carries it. A byte
// that is no character of code page 932 counts as sendable: it is not a
// character this check can name.
struct SjisUnit {
  size_t length;
  bool sendable;
};
SjisUnit SjisUnitAt(std::string_view line, size_t i) {
  const unsigned char b = static_cast<unsigned char>(line[i]);
  if (IsLeadByte(b) && i + 1 < line.size()) {
    const bool jis0208 =
        (b >= 0x81 && b <= 0x84) || (b >= 0x88 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEA);
    return {2, jis0208};
  }
  if (b >= 0xA1 && b <= 0xDF) {
    size_t n = 1;
    if (b >= 0xA6 && b <= 0xDD && i + 1 < line.size()) {
      const unsigned char next = static_cast<unsigned char>(line[i + 1]);
      if (next == 0xDE || next == 0xDF) n = 2;
    }
    return {n, false};
  }
  return {1, true};
}

// Whether every character of the line is sendable, looked at quickly; a
// line for which this says no is looked at character by character.
bool AllSendable(std::string_view line, bool utf8) {
  return utf8 ? internal::Utf8AllSendable(line.data(), line.size())
              : internal::SjisAllSendable(line.data(), line.size());
}

}  // namespace

bool internal::IsSendable(char32_t cp) {
  return cp < 0x80 || (cp < 0x10000 && Has(Jis0208(), cp));
}

bool internal::Utf8AllSendable(const char* text, size_t size) {
  const char* p = text;
  const char* const end = p + size;
  // Before end4 four bytes can be read at once, before end8 eight.
  const char* const end4 = size >= 4 ? end - 3 : p;
  const char* const end8 = size >= 8 ? end - 7 : p;
  const uint64_t* three = nullptr;  // looked up at the first character beyond ASCII
  while (p < end) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
      // The rest of a stretch of ASCII eight bytes at a time, up to the
      // first byte beyond.
      while (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        const uint64_t high = v & 0x8080808080808080u;
        if (high != 0) {
          if constexpr (std::endian::native == std::endian::little) {
            p += std::countr_zero(high) / 8;
          } else {
            p += std::countl_zero(high) / 8;
          }
          break;
        }
        p += 8;
      }
      continue;
    }
    if constexpr (std::endian::native == std::endian::little) {
      // A run of three-byte forms (a lead E0-EF and two continuation
      // bytes), each told by one look at the table.
      if (p < end4) {
        if (three == nullptr) three = ThreeByteSendable();
        const auto sendable = [three](uint64_t v) {
          return (three[v & 0x3F0Fu] >> (v >> 16 & 0x3Fu) & 1) != 0;
        };
        // Two at a time while eight bytes can be read, then one.
        const char* const run = p;
        while (p < end8) {
          uint64_t w;
          std::memcpy(&w, p, sizeof w);
          if ((w & 0xC0C0F0C0C0F0u) != 0x8080E08080E0u) break;
          if (!sendable(w) || !sendable(w >> 24)) return false;
          p += 6;
        }
        while (p < end4) {
          uint32_t v;
          std::memcpy(&v, p, sizeof v);
          if ((v & 0x00C0C0F0u) != 0x008080E0u) break;
          if (!sendable(v)) return false;
          p += 3;
        }
        if (p != run) continue;
      }
    }
    char32_t cp = 0;
    const int n = DecodeUtf8(p, end, &cp);
    if (n == 0) {  // a byte that is no character: the other check skips it
      ++p;
      continue;
    }
    if (cp >= 0x10000 || !Has(Jis0208(), cp)) return false;
    p += n;
  }
  return true;
}

MailSafetyResult CheckMailSafety(std::string_view line, bool utf8, bool replace) {
  MailSafetyResult r;
  if (AllSendable(line, utf8)) return r;
  std::string out;
  bool changed = false;
  size_t i = 0;
  while (i < line.size()) {
    std::string_view unit;
    bool sendable = true;
    if (utf8) {
      // An ASCII letter is sendable unless a mark follows it.
      const unsigned char b = static_cast<unsigned char>(line[i]);
      if (b < 0x80 && (i + 1 == line.size() || static_cast<unsigned char>(line[i + 1]) < 0x80)) {
        unit = line.substr(i, 1);
      } else {
        const Utf8Cluster c = NextUtf8Cluster(line.data() + i, line.data() + line.size(), false);
        unit = line.substr(i, c.length);
        if (c.valid) {
          const char* p = unit.data();
          const char* end = p + unit.size();
          while (p < end && sendable) {
            char32_t cp = 0;
            const int n = DecodeUtf8(p, end, &cp);
            if (n == 0) break;
            sendable = internal::IsSendable(cp);
            p += n;
          }
        }
      }
    } else {
      const SjisUnit u = SjisUnitAt(line, i);
      unit = line.substr(i, u.length);
      sendable = u.sendable;
    }
    i += unit.size();
    if (sendable) {
      out.append(unit);
      continue;
    }
    std::optional<std::string> plain;
    if (replace) {
      if (utf8) {
        plain = PlainForm(unit);
      } else if (const auto as_utf8 = FromCp932().Convert(unit)) {
        if (const auto form = PlainForm(*as_utf8)) plain = ToCp932().Convert(*form);
      }
    }
    if (plain) {
      out += *plain;
      AddDistinct(r.replaced, unit);
      changed = true;
    } else {
      out.append(unit);
      AddDistinct(r.unsendable, unit);
    }
  }
  if (changed) r.line = std::move(out);
  return r;
}

bool internal::LookAheadForMail(Engine& e, size_t size) {
  TextReader& in = e.inFile;
  const char* line = in.LineJustRead(size);
  // A line starts at the buffer's start or after a line feed (where a
  // character starts too): bytes that start elsewhere are not the line.
  if (line == nullptr || (line != in.BufferStart() && line[-1] != '\n')) return false;
  const size_t stretch =
      SjisSendableStretch(line, static_cast<size_t>(in.BufferedEnd() - line), ChosenSjisScan());
  // A line lies in the stretch when its line end does too.
  in.SetMark(static_cast<size_t>(line - in.BufferStart()) + stretch + 1);
  return stretch >= size;
}

void internal::CheckLineForMail(Engine& e, const PostRunState& state) {
  // The reader's line ends at the first zero byte.
  const std::string_view line(e.lineBuf.c_str(), std::strlen(e.lineBuf.c_str()));
  // Most lines hold nothing to report: no result is built for them.
  if (AllSendable(line, e.utf8)) return;
  MailSafetyResult r = CheckMailSafety(line, e.utf8, e.layout.MailSafety >= 2);
  const auto report = [&](const char* text, const std::vector<std::string>& units) {
    if (units.empty()) return;
    std::string message(InJobEncoding(e, text));
    for (size_t k = 0; k < units.size(); ++k) {
      if (k > 0) message += ' ';
      message += units[k];
    }
    ReportMessage(e, message, e.jobName, state.inLine, -1);
  };
  report(texts::kReplacedForIso2022Jp, r.replaced);
  report(texts::kNotIso2022Jp, r.unsendable);
  if (!r.replaced.empty()) {
    // What followed a zero byte was never part of the line for the reader.
    e.lineBuf = std::move(r.line);
    e.lineBuf.push_back('\0');
  }
}

}  // namespace quillox
