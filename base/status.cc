/*
 * Puts a status into words; a failure without an error number gets fixed text.
 */
#include "base/status.h"

#include "base/error_text.h"

namespace quillox {

std::string Status::Description() const {
  if (code_ == Code::kOk) return "ok";
  if (errnum_ == 0) return "input/output error";
  return ErrorText(errnum_);
}

}  // namespace quillox
