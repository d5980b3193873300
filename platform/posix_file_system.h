// The file system of the programs on POSIX systems. Names are used as they
// are.
//
// Reading takes regular files only: a directory, device, FIFO or socket is
// refused at once, so that an include of /dev/zero or a FIFO without a
// peer can neither run forever nor hang the run.
//
// Writing never touches the file under the name until the new content is
// complete: it goes to a new hidden file in the same directory (a short
// fixed prefix and a random part, so it fits the name limit whatever the
// name's length; a termination signal removes it), which Close
// flushes to disk and renames over the name (a symbolic or hard link under
// the name is replaced, never written through; an earlier file's
// permission bits are kept). Discard, or a failure, removes the new file
// and leaves the old one as it was.
//
// While a name is being replaced, reading it (under any path that resolves
// to it) is refused with EBUSY, so a run never reads the file it is about
// to replace.
#ifndef QUILLOX_PLATFORM_POSIX_FILE_SYSTEM_H_
#define QUILLOX_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <memory>
#include <set>
#include <string>

#include "base/file_system.h"

namespace quillox {

class PosixFileSystem : public FileSystem {
 public:
  // The start of the name of every temporary file beside an output.
  static constexpr const char* kTemporaryPrefix = ".quillox-";

  PosixFileSystem();
  ~PosixFileSystem() override;

  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override;
  Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) override;
  void Remove(std::string_view name) override;

 private:
  friend class ReplacingFile;

  // Absolute paths, links resolved, of the names being replaced now; shared
  // with the open output files, which may outlive this object.
  std::shared_ptr<std::set<std::string>> replacing_;
};

}  // namespace quillox

#endif  // QUILLOX_PLATFORM_POSIX_FILE_SYSTEM_H_
