// The first bytes of a filter's input, handed on once they are known: a
// file can be looked at before its job, standard input only as it is read.
#ifndef QUILLOX_CLI_INPUT_HEAD_H_
#define QUILLOX_CLI_INPUT_HEAD_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "base/file_system.h"

namespace quillox {

// Passes reads through; once `size` bytes have been read, or the input has
// ended before, calls `seen` with them, once.
std::unique_ptr<InputFile> WatchInputHead(std::unique_ptr<InputFile> input, size_t size,
                                          std::function<void(std::string_view head)> seen);

}  // namespace quillox

#endif  // QUILLOX_CLI_INPUT_HEAD_H_
