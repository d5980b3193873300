#include "core/encoding_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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
  // Regular files only, opened without waiting: a named pipe without a
  // writer would otherwise hold the program at the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  std::string head;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    head.resize(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = ::read(fd, head.data() + got, n - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    head.resize(got);
  }
  ::close(fd);
  return head;
}

}  // namespace quillox
