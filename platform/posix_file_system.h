// The file system of the programs on POSIX systems: names are used as they
// are (NativeFileSystem converts them first), and a run is kept from
// reading its own output or emptying its own input.
//
// A file open for writing cannot be opened again, nor one open for reading
// be opened for writing (EBUSY), whatever name reaches it, as Windows
// refuses it too: otherwise an @incn of the run's own output would read
// what it writes, forever. Files are opened without waiting, so a FIFO
// without a peer is empty (reading) or refused (writing) instead of
// hanging the run. A directory is refused for reading.
#ifndef QUILLOX_PLATFORM_POSIX_FILE_SYSTEM_H_
#define QUILLOX_PLATFORM_POSIX_FILE_SYSTEM_H_

#include "engine/text_file.h"

namespace quillox {

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForRead(std::string_view name, int* errnum) override;
  std::unique_ptr<OutputFile> OpenForWrite(std::string_view name, int* errnum) override;
  void DeleteIfEmpty(std::string_view name) override { files_.DeleteIfEmpty(name); }

 private:
  StdFileSystem files_;
};

}  // namespace quillox

#endif  // QUILLOX_PLATFORM_POSIX_FILE_SYSTEM_H_
