#include "platform/native_file_system.h"

#include <cerrno>

#include "platform/sjis_codec.h"

namespace quillox {

std::optional<std::string> NativeFileName(std::string_view sjis_name) {
  return SjisToUtf8(sjis_name);
}

std::optional<std::string> EngineFileName(std::string_view native_name) {
  return Utf8ToSjis(native_name);
}

std::unique_ptr<InputFile> NativeFileSystem::OpenForRead(std::string_view name, int* errnum) {
  const auto native = NativeFileName(name);
  if (!native) {
    *errnum = EILSEQ;
    return nullptr;
  }
  return files_.OpenForRead(*native, errnum);
}

std::unique_ptr<OutputFile> NativeFileSystem::OpenForWrite(std::string_view name, int* errnum) {
  const auto native = NativeFileName(name);
  if (!native) {
    *errnum = EILSEQ;
    return nullptr;
  }
  return files_.OpenForWrite(*native, errnum);
}

void NativeFileSystem::DeleteIfEmpty(std::string_view name) {
  if (const auto native = NativeFileName(name)) files_.DeleteIfEmpty(*native);
}

}  // namespace quillox
