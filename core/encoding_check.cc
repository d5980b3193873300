#include "core/encoding_check.h"

#include <algorithm>
#include <fstream>

#include "base/utf8.h"

namespace quillox {

namespace {

// "Several": one or two multi-byte characters may be valid UTF-8 by
// chance in a Shift_JIS text (a pair of half-width katakana, say); three
// or more are not.
constexpr int64_t kSeveral = 3;

bool HoldsUtf8Text(std::string_view text) {
  return IsValidUtf8(text) && CountUtf8MultiByte(text) > 0;
}

}  // namespace

bool DraftLooksLikeUtf8(std::string_view head) {
  return CountUtf8MultiByte(head.substr(0, kEncodingSniffBytes)) >= kSeveral;
}

bool IniLooksLikeUtf8(std::string_view file_head, const MainFormFields& fields) {
  if (file_head.substr(0, 3) == "\xEF\xBB\xBF") return true;
  return HoldsUtf8Text(fields.Ers) || HoldsUtf8Text(fields.Ere) || HoldsUtf8Text(fields.Erefs);
}

std::string FileHead(const std::filesystem::path& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string head(n, '\0');
  in.read(head.data(), static_cast<std::streamsize>(n));
  head.resize(in ? n : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

}  // namespace quillox
