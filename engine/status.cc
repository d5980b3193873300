#include "engine/status.h"

#include <cstring>

namespace quillox {

std::string Status::Description() const {
  if (code_ == Code::kOk) return "ok";
  if (errnum_ == 0) return "input/output error";
  return std::strerror(errnum_);
}

}  // namespace quillox
