// What a name stands for when it is neither a regular file nor a
// directory, for the reason of an open that was refused: every program
// names a named pipe, a device or a socket in the same words.
#ifndef QUILLOX_BASE_FILE_KIND_H_
#define QUILLOX_BASE_FILE_KIND_H_

#include <string>

namespace quillox {

// "名前付きパイプ (FIFO) です", "デバイスファイルです" or "ソケットです" (UTF-8)
// for what `native_path` names (a symbolic link is followed); nullptr for a
// regular file, a directory, or a name that cannot be looked at.
const char* SpecialFileKind(const std::string& native_path);

}  // namespace quillox

#endif  // QUILLOX_BASE_FILE_KIND_H_
