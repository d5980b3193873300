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
  long Read(char* buf, size_t n, int* errnum) override { return file_->Read(buf, n, errnum); }
  int Close() override {
    if (closed_) return 0;
    closed_ = true;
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
  ~SharedOutput() override { Close(); }
  int Write(const char* data, size_t n) override { return file_->Write(data, n); }
  int Flush() override { return file_->Flush(); }
  int Close() override {
    if (closed_) return 0;
    closed_ = true;
    --use_.writers;
    return file_->Close();
  }

 private:
  std::unique_ptr<OutputFile> file_;
  SharingFileSystem::Use& use_;
  bool closed_ = false;
};

std::unique_ptr<InputFile> SharingFileSystem::OpenForRead(std::string_view name, int* errnum) {
  Use& use = open_[std::string(name)];
  if (use.writers > 0) {
    *errnum = EBUSY;
    return nullptr;
  }
  auto file = base_.OpenForRead(name, errnum);
  if (file == nullptr) return nullptr;
  return std::make_unique<SharedInput>(std::move(file), use);
}

std::unique_ptr<OutputFile> SharingFileSystem::OpenForWrite(std::string_view name, int* errnum) {
  Use& use = open_[std::string(name)];
  if (use.readers > 0 || use.writers > 0) {
    *errnum = EBUSY;
    return nullptr;
  }
  auto file = base_.OpenForWrite(name, errnum);
  if (file == nullptr) return nullptr;
  return std::make_unique<SharedOutput>(std::move(file), use);
}

}  // namespace quillox::fuzz
