#include "base/error_text.h"

#include <string.h>

namespace quillox {

namespace {

// strerror_r in either of its forms: the GNU one returns the text, the
// POSIX one fills the buffer.
[[maybe_unused]] const char* TextOf(int rc, const char* buf) { return rc == 0 ? buf : nullptr; }
[[maybe_unused]] const char* TextOf(const char* text, const char*) { return text; }

}  // namespace

std::string ErrorText(int errnum) {
  char buf[256] = "";
  const char* text = TextOf(strerror_r(errnum, buf, sizeof buf), buf);
  return text != nullptr && *text != '\0' ? text : "error " + std::to_string(errnum);
}

}  // namespace quillox
