// A FileSystem that passes every call to another one and refuses, with
// EBUSY, to open a file for reading while its new content is being written,
// or for writing twice at once. The engine's own file system on disk
// (PosixFileSystem) refuses the same; the in-memory one of the tests does
// not, so the fuzz targets put this in front of it.
#ifndef QUILLOX_FUZZ_SHARING_FILE_SYSTEM_H_
#define QUILLOX_FUZZ_SHARING_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/file_system.h"

namespace quillox::fuzz {

class SharingFileSystem : public FileSystemWrapper {
 public:
  // `base` must outlive this object and every file it opened.
  explicit SharingFileSystem(FileSystem& base) : FileSystemWrapper(base), base_(base) {}

  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override;
  Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) override;

 private:
  friend class SharedInput;
  friend class SharedOutput;
  struct Use {
    int readers = 0;
    int writers = 0;
  };

  FileSystem& base_;
  std::map<std::string, Use, std::less<>> open_;
};

}  // namespace quillox::fuzz

#endif  // QUILLOX_FUZZ_SHARING_FILE_SYSTEM_H_
