/*
 * Maps the mode that stat reports to a string literal, so the caller frees nothing and the pointer
 * stays valid.
 */
#include "base/file_kind.h"

#include <sys/stat.h>

namespace quillox {

const char* SpecialFileKind(const std::string& native_path) {
  struct stat st;
  if (::stat(native_path.c_str(), &st) != 0) return nullptr;
  if (S_ISFIFO(st.st_mode)) return "名前付きパイプ (FIFO) です";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "デバイスファイルです";
  if (S_ISSOCK(st.st_mode)) return "ソケットです";
  return nullptr;
}

}  // namespace quillox
