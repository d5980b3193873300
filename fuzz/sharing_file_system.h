// A FileSystem that passes every call to another one and refuses, with
// EBUSY, to open a file for reading while it is open for writing, or for
// writing while it is open at all. The engine's own file system on disk
// (PosixFileSystem) does the same with locks; the in-memory one of the tests
// does not, so the fuzz targets put this in front of it.
#ifndef QUILLOX_FUZZ_SHARING_FILE_SYSTEM_H_
#define QUILLOX_FUZZ_SHARING_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/text_file.h"

namespace quillox::fuzz {

class SharingFileSystem : public FileSystem {
 public:
  // `base` must outlive this object and every file it opened.
  explicit SharingFileSystem(FileSystem& base) : base_(base) {}

  std::unique_ptr<InputFile> OpenForRead(std::string_view name, int* errnum) override;
  std::unique_ptr<OutputFile> OpenForWrite(std::string_view name, int* errnum) override;
  void DeleteIfEmpty(std::string_view name) override { base_.DeleteIfEmpty(name); }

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
