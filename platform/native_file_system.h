// The file system as the programs use it: the engine names files with
// Shift_JIS texts, and this layer converts each name to the file system's
// encoding (UTF-8 on Linux) before the file is touched. A name that cannot
// be converted names no file: opening it fails with EILSEQ.
#ifndef QUILLOX_PLATFORM_NATIVE_FILE_SYSTEM_H_
#define QUILLOX_PLATFORM_NATIVE_FILE_SYSTEM_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/file_system.h"
#include "platform/posix_file_system.h"

namespace quillox {

// A Shift_JIS file name in the file system's encoding; nullopt when it has
// no such form.
std::optional<std::string> NativeFileName(std::string_view sjis_name);
// The reverse, for a name that comes from the command line or a dialog.
std::optional<std::string> EngineFileName(std::string_view native_name);

class NativeFileSystem : public FileSystem {
 public:
  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override;
  Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) override;
  void Remove(std::string_view name) override;

 private:
  PosixFileSystem files_;
};

}  // namespace quillox

#endif  // QUILLOX_PLATFORM_NATIVE_FILE_SYSTEM_H_
