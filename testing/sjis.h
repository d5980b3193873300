// Shift_JIS test texts written as UTF-8 in the test source.
#ifndef QUILLOX_TESTING_SJIS_H_
#define QUILLOX_TESTING_SJIS_H_

#include <string>
#include <string_view>

namespace quillox::testing {

// Converts UTF-8 test text to code page 932 with iconv; aborts the test
// program on text that code page 932 cannot hold.
std::string Sjis(std::string_view utf8);
// The reverse: code page 932 bytes as UTF-8. `ok` (when given) is cleared
// for bytes that code page 932 does not define; otherwise they fail the test.
std::string Utf8(std::string_view sjis, bool* ok = nullptr);

}  // namespace quillox::testing

#endif  // QUILLOX_TESTING_SJIS_H_
