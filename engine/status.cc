#include "engine/status.h"

#include <string.h>

namespace quillox {

namespace {

// strerror_r in either of its forms: the GNU one returns the text, the
// POSIX one fills the buffer.
[[maybe_unused]] const char* ErrorText(int rc, const char* buf) { return rc == 0 ? buf : nullptr; }
[[maybe_unused]] const char* ErrorText(const char* text, const char*) { return text; }

}  // namespace

std::string Status::Description() const {
  if (code_ == Code::kOk) return "ok";
  if (errnum_ == 0) return "input/output error";
  // strerror may share one buffer between threads; strerror_r does not.
  char buf[256] = "";
  const char* text = ErrorText(strerror_r(errnum_, buf, sizeof buf), buf);
  return text != nullptr ? text : "error " + std::to_string(errnum_);
}

}  // namespace quillox
