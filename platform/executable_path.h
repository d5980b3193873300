// Where the running program lives: the programs ship together and find
// each other and their INI files in that directory.
#ifndef QUILLOX_PLATFORM_EXECUTABLE_PATH_H_
#define QUILLOX_PLATFORM_EXECUTABLE_PATH_H_

#include <filesystem>

namespace quillox {

// The full path of the running executable; `argv0` is the fallback where
// the system cannot tell (made absolute against the current directory).
std::filesystem::path ExecutablePath(const char* argv0);

}  // namespace quillox

#endif  // QUILLOX_PLATFORM_EXECUTABLE_PATH_H_
