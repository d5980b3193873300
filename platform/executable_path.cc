/*
 * Reads the link /proc/self/exe and, when that fails, makes argv0 absolute instead, a null one
 * counting as empty.
 */
#include "platform/executable_path.h"

#include <system_error>

namespace quillox {

std::filesystem::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  return std::filesystem::absolute(argv0 != nullptr ? argv0 : "", ec);
}

}  // namespace quillox
