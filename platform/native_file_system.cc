/*
 * Converts each Shift_JIS name to UTF-8 and hands the call on to the POSIX file system; a failed
 * conversion ends the call before any file is touched.
 */
#include "platform/native_file_system.h"

#include <cerrno>

#include "base/sjis_codec.h"

namespace quillox {

std::optional<std::string> NativeFileName(std::string_view sjis_name) {
  return SjisToUtf8(sjis_name);
}

std::optional<std::string> EngineFileName(std::string_view native_name) {
  return Utf8ToSjis(native_name);
}

Status NativeFileSystem::OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) {
  const auto native = NativeFileName(name);
  // The error carries the name as the caller gave it, since there is no converted form to report.
  if (!native) return Status::IoError(name, EILSEQ);
  return files_.OpenForRead(*native, file);
}

Status NativeFileSystem::OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) {
  const auto native = NativeFileName(name);
  if (!native) return Status::IoError(name, EILSEQ);
  return files_.OpenForWrite(*native, file);
}

void NativeFileSystem::Remove(std::string_view name) {
  if (const auto native = NativeFileName(name)) files_.Remove(*native);
}

}  // namespace quillox
