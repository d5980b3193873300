#include "base/sjis_codec.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/dbcs.h"

namespace quillox {

namespace {
constexpr char kCp932[] = "CP932";
}  // namespace

class internal::Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; with `lossy`, an unconvertible or invalid byte
  // becomes `replacement` and the conversion goes on after it.
  std::optional<std::string> Run(std::string_view in, bool lossy, std::string_view replacement) {
    if (!ok()) return std::nullopt;
    std::string out;
    std::string buf(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    while (src_left > 0) {
      char* dst = buf.data();
      size_t dst_left = buf.size();
      const size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buf.data(), buf.size() - dst_left);
      if (rc != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ (invalid or unmappable) or EINVAL (cut short at the end).
      if (!lossy) return std::nullopt;
      out.append(replacement);
      ++src;
      --src_left;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush a stateful encoding's shift sequence.
    char* dst = buf.data();
    size_t dst_left = buf.size();
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buf.data(), buf.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

using internal::Iconv;

std::optional<std::string> SjisTo(std::string_view charset, std::string_view sjis) {
  return Iconv(std::string(charset), kCp932).Run(sjis, false, {});
}

std::optional<std::string> SjisFrom(std::string_view charset, std::string_view text) {
  return Iconv(kCp932, std::string(charset)).Run(text, false, {});
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) { return SjisTo("UTF-8", sjis); }

std::optional<std::string> Utf8ToSjis(std::string_view utf8) { return SjisFrom("UTF-8", utf8); }

std::string SjisToDisplay(std::string_view charset, std::string_view sjis) {
  Iconv conv{std::string(charset), kCp932};
  if (!conv.ok()) return std::string(sjis);
  return *conv.Run(sjis, true, "?");
}

std::optional<std::string> ConvertText(std::string_view to, std::string_view from,
                                       std::string_view text) {
  if (to == from) return std::string(text);
  return Iconv(std::string(to), std::string(from)).Run(text, false, {});
}

std::string ConvertForDisplay(std::string_view to, std::string_view from, std::string_view text) {
  Iconv conv{std::string(to), std::string(from)};
  if (!conv.ok()) return std::string(text);
  return *conv.Run(text, true, "?");
}

DisplayConverter::DisplayConverter(std::string_view to, std::string_view from)
    : to_(to),
      from_(from),
      conv_(std::make_unique<Iconv>(to_, from_)),
      // Both encodings are stateless, and ASCII is ASCII in each: a text
      // converts as its pieces do when it is cut only between characters.
      stretches_(to_ != "UTF-8"    ? Stretches::kWhole
                 : from_ == kCp932 ? Stretches::kShiftJis
                 : from_ == "UTF-8" ? Stretches::kUtf8
                                    : Stretches::kWhole) {}

DisplayConverter::~DisplayConverter() = default;

std::string DisplayConverter::Convert(std::string_view text) {
  std::string out;
  AppendConverted(text, out);
  return out;
}

namespace {

// How far a character that starts with each byte takes a stretch beyond
// ASCII: 0 for ASCII, which ends it; 2 for a lead byte of code page 932
// (with its trail, whatever that is), 1 for any other byte.
constexpr std::array<unsigned char, 256> kSjisSteps = [] {
  std::array<unsigned char, 256> steps{};
  for (int b = 0x80; b < 256; ++b) steps[b] = IsLeadByte(static_cast<unsigned char>(b)) ? 2 : 1;
  return steps;
}();
constexpr std::array<unsigned char, 256> kByteSteps = [] {
  std::array<unsigned char, 256> steps{};
  for (int b = 0x80; b < 256; ++b) steps[b] = 1;
  return steps;
}();

}  // namespace

void DisplayConverter::AppendConverted(std::string_view text, std::string& out) {
  if (!conv_->ok()) {
    out.append(text);
    return;
  }
  if (stretches_ == Stretches::kWhole) {
    out.append(*conv_->Run(text, true, "?"));
    return;
  }
  const unsigned char* const steps =
      stretches_ == Stretches::kShiftJis ? kSjisSteps.data() : kByteSteps.data();
  const char* const p = text.data();
  const size_t n = text.size();
  // Written in place: ASCII is copied as it is looked at, a stretch's
  // conversion is put after it. Room for three bytes a byte is enough for
  // any UTF-8 character from one or two bytes of either encoding, and for
  // "?" a byte; a conversion that would not fit makes room first.
  size_t at = out.size();
  out.resize(at + 3 * n);
  size_t i = 0;
  while (i < n) {
    // ASCII eight bytes at a time: report lines are mostly numbers, names
    // and blanks.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      std::memcpy(out.data() + at, &word, 8);
      if (const uint64_t high = word & 0x8080808080808080u) {
        if constexpr (std::endian::native == std::endian::little) {
          // The bytes before the first one beyond ASCII are in place.
          const size_t ascii = static_cast<size_t>(std::countr_zero(high)) / 8;
          i += ascii;
          at += ascii;
        }
        break;
      }
      i += 8;
      at += 8;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) out[at++] = p[i++];
    if (i == n) break;
    // A stretch of whole characters: a lead byte takes the byte after it,
    // whatever that is, so that iconv sees the pair as it would in the
    // whole text; a byte alone at the end is a character of its own.
    //
    // A stretch kept from before that this text holds here, followed by
    // ASCII or the text's end, is this text's stretch here: the same bytes
    // are cut into the same characters, and ASCII after them ends the
    // stretch. That is looked for first, before the characters are walked.
    const std::string* converted = nullptr;
    for (const Recent& r : recent_) {
      const size_t size = r.from.size();
      if (r.closed && size != 0 && size <= n - i &&
          (size == n - i || static_cast<unsigned char>(p[i + size]) < 0x80) &&
          std::memcmp(p + i, r.from.data(), size) == 0) {
        converted = &r.to;
        i += size;
        break;
      }
    }
    if (converted == nullptr) {
      const size_t begin = i;
      while (i + 1 < n && steps[static_cast<unsigned char>(p[i])] != 0) {
        i += steps[static_cast<unsigned char>(p[i])];
      }
      // A last byte taken alone may be a lead byte cut off by the text's
      // end: the same bytes in a longer text may cut otherwise.
      bool closed = true;
      if (i + 1 == n && static_cast<unsigned char>(p[i]) >= 0x80) {
        ++i;
        closed = false;
      }
      converted = &Stretch(text.substr(begin, i - begin), closed);
    }
    if (at + converted->size() + 3 * (n - i) > out.size()) {
      out.resize(at + converted->size() + 3 * (n - i));
    }
    std::memcpy(out.data() + at, converted->data(), converted->size());
    at += converted->size();
  }
  out.resize(at);
}

const std::string& DisplayConverter::Stretch(std::string_view stretch, bool closed) {
  for (const Recent& r : recent_) {
    if (r.from == stretch) return r.to;
  }
  Recent& r = recent_[next_recent_];
  next_recent_ = (next_recent_ + 1) % kRecentStretches;
  r.from.assign(stretch);
  r.closed = closed;
  r.to = *conv_->Run(stretch, true, "?");
  return r.to;
}

std::string TerminalCharset() {
  const char* codeset = nl_langinfo(CODESET);
  std::string name = codeset != nullptr ? codeset : "";
  if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII") {
    return "UTF-8";
  }
  return name;
}

namespace {

// A long damaged text is halved until the halves convert whole or are
// short enough to go character by character, so one bad byte in a long
// line costs a few conversions, not one per character.
constexpr size_t kCharByCharBytes = 64;
constexpr size_t kPieceBytes = 64 * 1024;

// Where the character that holds byte `at` ends, counting from the start.
size_t CharBoundaryAfter(std::string_view sjis, size_t at) {
  size_t i = 0;
  while (i < at && i < sjis.size()) i += IsLeadByte(sjis[i]) ? 2 : 1;
  return std::min(i, sjis.size());
}

void AppendSjisLossy(std::string_view sjis, std::string& out) {
  if (sjis.size() > 2 * kPieceBytes) {
    // A long text goes in pieces of a fixed size: the converter's buffers
    // stay small, and damage is looked for only in the piece that has it.
    size_t start = 0;
    while (start < sjis.size()) {
      const size_t end = CharBoundaryAfter(sjis.substr(start), kPieceBytes) + start;
      AppendSjisLossy(sjis.substr(start, end - start), out);
      start = end;
    }
    return;
  }
  if (std::optional<std::string> whole = SjisToUtf8(sjis)) {
    out += *whole;
    return;
  }
  if (sjis.size() > kCharByCharBytes) {
    const size_t half = CharBoundaryAfter(sjis, sjis.size() / 2);
    if (half > 0 && half < sjis.size()) {
      AppendSjisLossy(sjis.substr(0, half), out);
      AppendSjisLossy(sjis.substr(half), out);
      return;
    }
  }
  // Character by character, so that only the damage is lost.
  size_t i = 0;
  while (i < sjis.size()) {
    size_t length = IsLeadByte(sjis[i]) && i + 1 < sjis.size() ? 2 : 1;
    std::optional<std::string> one = SjisToUtf8(sjis.substr(i, length));
    if (!one && length == 2) {
      // A lead byte with an impossible trail: the trail may begin the next
      // character.
      length = 1;
    }
    out += one ? *one : "\xEF\xBF\xBD";  // U+FFFD
    i += length;
  }
}

}  // namespace

std::string SjisToUtf8Lossy(std::string_view sjis) {
  // ASCII is the same in both: most lines of a long mail need no converter.
  if (std::all_of(sjis.begin(), sjis.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(sjis);
  }
  std::string out;
  AppendSjisLossy(sjis, out);
  return out;
}

}  // namespace quillox
