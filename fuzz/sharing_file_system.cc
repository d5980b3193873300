/*
 * Wraps the files that another file system opens so that each open stream is counted under its
 * name. An open looks up the name's counters in `open_` and gives up before touching the base if a
 * writer is active. Otherwise it opens through the base and hands back a wrapper that holds a
 * reference to those counters until it is closed or discarded.
 */
#include "fuzz/sharing_file_system.h"

#include <cerrno>

namespace quillox::fuzz {

class SharedInput : public InputFile {
 public:
  SharedInput(std::unique_ptr<InputFile> file, SharingFileSystem::Use& use)
      : file_(std::move(file)), use_(use) {
    ++use_.readers;
  }
  ~SharedInput() override { Close(); }
  Status Read(char* buf, size_t n, size_t* got) override { return file_->Read(buf, n, got); }
  Status Close() override {
    if (closed_) return Status();
    closed_ = true;
    // Released before the real close, so a failing Close() still frees the name.
    --use_.readers;
    return file_->Close();
  }

 private:
  std::unique_ptr<InputFile> file_;
  SharingFileSystem::Use& use_;
  bool closed_ = false;
};

class SharedOutput : public OutputFile {
 public:
  SharedOutput(std::unique_ptr<OutputFile> file, SharingFileSystem::Use& use)
      : file_(std::move(file)), use_(use) {
    ++use_.writers;
  }
  // An output dropped without Close() is discarded; after Close() this does nothing.
  ~SharedOutput() override { Discard(); }
  Status Write(const char* data, size_t n) override { return file_->Write(data, n); }
  Status Flush() override { return file_->Flush(); }
  Status Close() override {
    if (closed_) return Status();
    closed_ = true;
    --use_.writers;
    return file_->Close();
  }
  void Discard() override {
    if (closed_) return;
    closed_ = true;
    --use_.writers;
    file_->Discard();
  }

 private:
  std::unique_ptr<OutputFile> file_;
  SharingFileSystem::Use& use_;
  bool closed_ = false;
};

Status SharingFileSystem::OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) {
  // The wrappers keep this reference, which stays valid because std::map does not move its entries
  // and none is erased.
  Use& use = open_[std::string(name)];
  if (use.writers > 0) return Status::IoError(name, EBUSY);
  const Status status = base_.OpenForRead(name, file);
  if (status.ok()) *file = std::make_unique<SharedInput>(std::move(*file), use);
  return status;
}

Status SharingFileSystem::OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) {
  Use& use = open_[std::string(name)];
  if (use.writers > 0) return Status::IoError(name, EBUSY);
  const Status status = base_.OpenForWrite(name, file);
  if (status.ok()) *file = std::make_unique<SharedOutput>(std::move(*file), use);
  return status;
}

}  // namespace quillox::fuzz
