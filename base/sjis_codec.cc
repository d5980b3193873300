#include "base/sjis_codec.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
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

void DisplayConverter::AppendConverted(std::string_view text, std::string& out) {
  if (!conv_->ok()) {
    out.append(text);
    return;
  }
  if (stretches_ == Stretches::kWhole) {
    out.append(*conv_->Run(text, true, "?"));
    return;
  }
  const char* const p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    size_t begin = i;
    // ASCII eight bytes at a time: report lines are mostly numbers, names
    // and blanks.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080u) break;
      i += 8;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    out.append(p + begin, i - begin);
    if (i == n) break;
    // A stretch of whole characters: a lead byte takes the byte after it,
    // whatever that is, so that iconv sees the pair as it would in the
    // whole text.
    begin = i;
    while (i < n && static_cast<unsigned char>(p[i]) >= 0x80) {
      i += stretches_ == Stretches::kShiftJis && IsLeadByte(p[i]) && i + 1 < n ? 2 : 1;
    }
    AppendStretch(text.substr(begin, i - begin), out);
  }
}

void DisplayConverter::AppendStretch(std::string_view stretch, std::string& out) {
  for (const Recent& r : recent_) {
    if (r.from == stretch) {
      out.append(r.to);
      return;
    }
  }
  Recent& r = recent_[next_recent_];
  next_recent_ = (next_recent_ + 1) % kRecentStretches;
  r.from.assign(stretch);
  r.to = *conv_->Run(stretch, true, "?");
  out.append(r.to);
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
