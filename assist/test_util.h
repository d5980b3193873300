// What the assist's tests share: Shift_JIS texts written as UTF-8 in the
// test source, and a scratch directory.
#ifndef QUILLOX_ASSIST_TEST_UTIL_H_
#define QUILLOX_ASSIST_TEST_UTIL_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/sjis_codec.h"

namespace crvl::testing {

// `utf8` in code page 932; aborts on text that code page 932 cannot hold.
inline std::string Sjis(std::string_view utf8) {
  std::optional<std::string> sjis = quillox::Utf8ToSjis(utf8);
  if (!sjis) std::abort();
  return *sjis;
}

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new directory under $TMPDIR (or /tmp), removed with its content at the
// end of the scope.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/crvl-test-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace crvl::testing

#endif  // QUILLOX_ASSIST_TEST_UTIL_H_
