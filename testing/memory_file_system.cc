#include "testing/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillox::testing {

class MemoryInput : public InputFile {
 public:
  MemoryInput(MemoryFileSystem* fs, std::string name, std::string content)
      : fs_(fs), name_(std::move(name)), content_(std::move(content)) {
    ++fs_->open_files_;
    auto it = fs_->faults_.read_at.find(name_);
    if (it != fs_->faults_.read_at.end()) fail_at_ = it->second;
  }
  ~MemoryInput() override { Close(); }

  long Read(char* buf, size_t n, int* errnum) override {
    if (pos_ >= content_.size()) {
      if (fail_at_ <= pos_) {
        *errnum = EIO;
        return -1;
      }
      return 0;
    }
    if (fail_at_ <= pos_) {
      *errnum = EIO;
      return -1;
    }
    size_t take = std::min(n, content_.size() - pos_);
    // Deliver the bytes before the fault; the next read fails.
    if (fail_at_ < pos_ + take) take = fail_at_ - pos_;
    std::memcpy(buf, content_.data() + pos_, take);
    pos_ += take;
    return static_cast<long>(take);
  }

  int Close() override {
    if (closed_) return 0;
    closed_ = true;
    --fs_->open_files_;
    return fs_->faults_.fail_close.count(name_) ? EIO : 0;
  }

 private:
  MemoryFileSystem* fs_;
  std::string name_;
  std::string content_;
  size_t pos_ = 0;
  size_t fail_at_ = SIZE_MAX;
  bool closed_ = false;
};

class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(MemoryFileSystem* fs, std::string name) : fs_(fs), name_(std::move(name)) {
    ++fs_->open_files_;
    fs_->files_[name_].clear();
    auto it = fs_->faults_.write_at.find(name_);
    if (it != fs_->faults_.write_at.end()) fail_at_ = it->second;
  }
  ~MemoryOutput() override { Close(); }

  int Write(const char* data, size_t n) override {
    std::string& content = fs_->files_[name_];
    if (content.size() + n > fail_at_) {
      content.append(data, fail_at_ - std::min(fail_at_, content.size()));
      return ENOSPC;
    }
    content.append(data, n);
    return 0;
  }
  int Flush() override { return 0; }
  int Close() override {
    if (closed_) return 0;
    closed_ = true;
    --fs_->open_files_;
    return fs_->faults_.fail_close.count(name_) ? EIO : 0;
  }

 private:
  MemoryFileSystem* fs_;
  std::string name_;
  size_t fail_at_ = SIZE_MAX;
  bool closed_ = false;
};

std::vector<std::string> MemoryFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, content] : files_) names.push_back(name);
  return names;
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenForRead(std::string_view name, int* errnum) {
  const std::string key(name);
  reads_.push_back(key);
  if (directories_.count(key)) {
    *errnum = EISDIR;
    return nullptr;
  }
  if (faults_.fail_open.count(key)) {
    *errnum = EACCES;
    return nullptr;
  }
  auto it = files_.find(key);
  if (it == files_.end()) {
    *errnum = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemoryInput>(this, key, it->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::OpenForWrite(std::string_view name, int* errnum) {
  const std::string key(name);
  if (directories_.count(key)) {
    *errnum = EISDIR;
    return nullptr;
  }
  if (faults_.fail_open.count(key)) {
    *errnum = EACCES;
    return nullptr;
  }
  return std::make_unique<MemoryOutput>(this, key);
}

void MemoryFileSystem::DeleteIfEmpty(std::string_view name) {
  auto it = files_.find(std::string(name));
  if (it != files_.end() && it->second.empty()) files_.erase(it);
}

}  // namespace quillox::testing
