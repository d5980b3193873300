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

#include "base/sjis_codec.h"
#include "testing/disk_files.h"

namespace crvl::testing {

// `utf8` in code page 932; aborts on text that code page 932 cannot hold.
inline std::string Sjis(std::string_view utf8) {
  std::optional<std::string> sjis = quillox::Utf8ToSjis(utf8);
  if (!sjis) std::abort();
  return *sjis;
}

// The project's disk helpers of the tests, under the assist's names.
using quillox::testing::ReadBytes;
using quillox::testing::WriteBytes;
using ScratchDir = quillox::testing::TempDir;

}  // namespace crvl::testing

#endif  // QUILLOX_ASSIST_TEST_UTIL_H_
