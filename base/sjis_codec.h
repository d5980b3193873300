// Conversion between the engine's Shift_JIS (code page 932) texts and the
// encodings of the world outside: file names, terminals, windows. This is
// the one place where texts change encoding.
//
// Code page 932 is converted with glibc's iconv "CP932", which maps 0x5C to
// the backslash and 0x7E to the tilde as Windows does (Qt's "Shift_JIS"
// codec does not, and writes FC FC for what it cannot map).
#ifndef QUILLOX_BASE_SJIS_CODEC_H_
#define QUILLOX_BASE_SJIS_CODEC_H_

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillox {

// Exact conversions: nullopt when a byte sequence is invalid in the source
// encoding or a character has no place in the target encoding. Nothing is
// ever replaced silently.
std::optional<std::string> SjisToUtf8(std::string_view sjis);
std::optional<std::string> Utf8ToSjis(std::string_view utf8);

// The same between code page 932 and an encoding named as iconv knows it.
std::optional<std::string> SjisTo(std::string_view charset, std::string_view sjis);
std::optional<std::string> SjisFrom(std::string_view charset, std::string_view text);

// Between any two encodings iconv knows ("CP932", "UTF-8", a terminal's).
std::optional<std::string> ConvertText(std::string_view to, std::string_view from,
                                       std::string_view text);
// For display only: an unconvertible byte becomes "?".
std::string ConvertForDisplay(std::string_view to, std::string_view from, std::string_view text);

namespace internal {
class Iconv;
}  // namespace internal

// ConvertForDisplay between two fixed encodings, with the conversion
// opened once: a job may report thousands of lines, and opening iconv
// costs more than converting one of them.
//
// From code page 932 or UTF-8 to UTF-8, ASCII stays as it is and only the
// other characters go through iconv, a stretch of them at a time; the
// stretches converted last are kept, since a job's report lines repeat a
// few message texts and file names around their numbers.
class DisplayConverter {
 public:
  DisplayConverter(std::string_view to, std::string_view from);
  ~DisplayConverter();
  DisplayConverter(const DisplayConverter&) = delete;
  DisplayConverter& operator=(const DisplayConverter&) = delete;

  bool Converts(std::string_view to, std::string_view from) const {
    return to == to_ && from == from_;
  }
  // As ConvertForDisplay(to, from, text).
  std::string Convert(std::string_view text);
  // The same, appended to `out`.
  void AppendConverted(std::string_view text, std::string& out);

 private:
  // How a text is cut into ASCII and the stretches between: not at all
  // (iconv takes it whole), or at the characters of either encoding.
  enum class Stretches { kWhole, kShiftJis, kUtf8 };
  struct Recent {
    std::string from;
    std::string to;
    // Whether `from` ends where its last character does, not with a byte
    // the end of its text cut off.
    bool closed = false;
  };
  static constexpr size_t kRecentStretches = 8;

  // The conversion of a stretch of whole characters beyond ASCII, kept
  // among the recent ones; `closed` as Recent::closed.
  const std::string& Stretch(std::string_view stretch, bool closed);

  std::string to_;
  std::string from_;
  std::unique_ptr<internal::Iconv> conv_;
  Stretches stretches_;
  std::array<Recent, kRecentStretches> recent_;
  size_t next_recent_ = 0;
};

// The UTF-8 form of Shift_JIS text for showing it: a byte or byte pair that
// code page 932 does not define becomes U+FFFD, so damaged text still shows
// everything else, and no damage passes for other text.
std::string SjisToUtf8Lossy(std::string_view sjis);

// For display only: every byte that cannot be converted becomes "?", so a
// message about a damaged name can still be shown.
std::string SjisToDisplay(std::string_view charset, std::string_view sjis);

// The encoding of the terminal, from the locale (LC_CTYPE). The C locale's
// plain ASCII is taken as UTF-8, since a Japanese message cannot be shown
// in ASCII at all. REQUIRES: setlocale(LC_ALL, "") has been called.
std::string TerminalCharset();

}  // namespace quillox

#endif  // QUILLOX_BASE_SJIS_CODEC_H_
