// A FileSystem held in memory, with faults on demand: tests reach every
// error path of a run without a disk.
#ifndef QUILLOX_TESTING_MEMORY_FILE_SYSTEM_H_
#define QUILLOX_TESTING_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace quillox::testing {

class MemoryFileSystem : public FileSystem {
 public:
  // Faults, each for one file name. A read fault fails the read that would
  // deliver byte `at` (0-based) of the file; a write fault fails the write
  // that would take the file past `at` bytes, with ENOSPC, as a full disk
  // does; a close fault fails Close.
  struct Faults {
    std::map<std::string, size_t> read_at;
    std::map<std::string, size_t> write_at;
    std::set<std::string> fail_open;
    std::set<std::string> fail_close;
  };

  void Put(std::string_view name, std::string_view content) { files_[std::string(name)] = content; }
  bool Exists(std::string_view name) const { return files_.count(std::string(name)) > 0; }
  // REQUIRES: Exists(name).
  const std::string& Get(std::string_view name) const { return files_.at(std::string(name)); }
  void AddDirectory(std::string_view name) { directories_.insert(std::string(name)); }
  std::vector<std::string> Names() const;

  Faults& faults() { return faults_; }
  // Files open now; a run that closed everything leaves 0.
  int open_files() const { return open_files_; }
  // Every name passed to OpenForRead, in order.
  const std::vector<std::string>& reads() const { return reads_; }

  // What the last output file of `name` was given, whether or not it took
  // the name (a failed run discards it): the bytes a run wrote before a fault.
  const std::string& Written(std::string_view name) const;
  // Whether a write to the last output file of `name` failed (a write
  // fault), so that what it was given ends in a piece of a line.
  bool WriteFailed(std::string_view name) const {
    return write_failed_.count(std::string(name)) > 0;
  }

  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override;
  // The new content replaces the file's at a good Close, as the programs'
  // file system does; Discard keeps the old one.
  Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) override;
  void Remove(std::string_view name) override;

 private:
  friend class MemoryInput;
  friend class MemoryOutput;

  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> written_;
  std::set<std::string> write_failed_;
  std::set<std::string> directories_;
  Faults faults_;
  int open_files_ = 0;
  std::vector<std::string> reads_;
};

// Opens a file that a test expects to open; null (and a test failure)
// otherwise.
std::unique_ptr<InputFile> OpenInput(FileSystem& fs, std::string_view name);
std::unique_ptr<OutputFile> OpenOutput(FileSystem& fs, std::string_view name);

}  // namespace quillox::testing

#endif  // QUILLOX_TESTING_MEMORY_FILE_SYSTEM_H_
