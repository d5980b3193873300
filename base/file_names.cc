#include "base/file_names.h"

#include "base/sjis_codec.h"
#include "base/utf8.h"

namespace quillox {

std::optional<std::string> NativeNameOf(std::string_view job_text, bool utf8) {
  if (utf8) return std::string(job_text);
  return SjisToUtf8(job_text);
}

std::optional<std::string> JobTextOfName(std::string_view native, bool utf8) {
  if (utf8) return std::string(native);
  return Utf8ToSjis(native);
}

std::string ShownNameOf(std::string_view native, bool utf8) {
  if (utf8) return std::string(native);
  if (std::optional<std::string> whole = Utf8ToSjis(native)) return *whole;
  // Character by character, so that each one that cannot be shown is one
  // stand-in and the rest of the name stays readable.
  std::string shown;
  const char* p = native.data();
  const char* end = p + native.size();
  while (p < end) {
    char32_t cp;
    const int n = DecodeUtf8(p, end, &cp);
    const std::optional<std::string> one =
        n == 0 ? std::nullopt : Utf8ToSjis(std::string_view(p, static_cast<size_t>(n)));
    shown += one ? *one : "?";
    p += n == 0 ? 1 : n;
  }
  return shown;
}

}  // namespace quillox
