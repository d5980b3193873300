// The seam through which a run reaches files.
//
// All file access of a run goes through a FileSystem, so tests swap in an
// in-memory or a failing implementation and reach every error path, and a
// host decorates the one it has (FileSystemWrapper). File names are the
// file system's own bytes, used as they are (base/file_names.h says where
// a job's texts become names). Every operation returns a Status that names
// the file and carries the system's error number.
#ifndef QUILLOX_BASE_FILE_SYSTEM_H_
#define QUILLOX_BASE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/status.h"

namespace quillox {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `n` bytes into `buf` and sets *got to their number: 0 at the
  // end of the file.
  virtual Status Read(char* buf, size_t n, size_t* got) = 0;
  virtual Status Close() = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all `n` bytes.
  virtual Status Write(const char* data, size_t n) = 0;
  // Hands what was written to the system.
  virtual Status Flush() = 0;
  // Ends the file and keeps it: a file opened by FileSystem::OpenForWrite
  // takes the place of its name now, whole.
  virtual Status Close() = 0;
  // Ends the file without keeping it: what stood under its name before stays
  // as it was. Failures are ignored.
  virtual void Discard() { (void)Close(); }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file.
  virtual Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) = 0;
  // Starts the new content of `name`. Nothing under `name` changes until
  // the file is closed; then the new file replaces it whole (a link under
  // the name is replaced, never written through). Discard leaves it alone.
  virtual Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) = 0;
  // Removes the file `name` (a link itself, not what it names); nothing
  // happens to a directory or a name that is not there. Failures are
  // ignored.
  virtual void Remove(std::string_view name) = 0;
};

// Forwards every operation to another file system; a subclass overrides
// what it changes (a fault, a check, a count) and inherits the rest.
class FileSystemWrapper : public FileSystem {
 public:
  // `target` must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override {
    return target_.OpenForRead(name, file);
  }
  Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) override {
    return target_.OpenForWrite(name, file);
  }
  void Remove(std::string_view name) override { target_.Remove(name); }

  FileSystem& target() const { return target_; }

 private:
  FileSystem& target_;
};

// Names used as they are, through the C library alone: no replacement in
// place (an output is written where it stands) and no check of the file's
// kind beyond refusing a directory. For tests and tools on plain files; the
// programs use the platform's file system.
class StdFileSystem : public FileSystem {
 public:
  Status OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) override;
  Status OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) override;
  void Remove(std::string_view name) override;
};

// Takes over a C stream opened for the file `name` (Close closes it).
std::unique_ptr<InputFile> AdoptInputStream(std::FILE* stream, std::string_view name);
std::unique_ptr<OutputFile> AdoptOutputStream(std::FILE* stream, std::string_view name);
// Wraps an already open C stream (standard input or output) named `name` in
// errors; Close does not close the stream.
std::unique_ptr<InputFile> InputFromStream(std::FILE* stream, std::string_view name = "-");
std::unique_ptr<OutputFile> OutputToStream(std::FILE* stream, std::string_view name = "-");
// Accepts and forgets everything.
std::unique_ptr<OutputFile> NullOutput();

}  // namespace quillox

#endif  // QUILLOX_BASE_FILE_SYSTEM_H_
