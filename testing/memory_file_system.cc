/*
 * Keeps file contents in maps by name and hands out file objects that fail where a test asked them
 * to. An input reads from its own copy of the content, while an output writes straight into
 * written_ and copies that to files_ at a good Close. What a failed or discarded output was given
 * therefore stays readable through Written, and the file keeps its old content. Both kinds of file
 * count themselves in open_files_ and hold a pointer to the file system, which must outlive them.
 */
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
    // Looked up once, so a read fault has to be set before the file is opened; a close fault is
    // looked up at Close.
    auto it = fs_->faults_.read_at.find(name_);
    if (it != fs_->faults_.read_at.end()) fail_at_ = it->second;
  }
  ~MemoryInput() override { Close(); }

  Status Read(char* buf, size_t n, size_t* got) override {
    *got = 0;
    // Tested before the end of the content, so a fault at exactly the file's size fails the read
    // that would have reported the end. With 10 bytes and a fault at 4, a read of 8 delivers 4 and
    // the next one fails.
    if (fail_at_ <= pos_) return Status::IoError(name_, EIO);
    if (pos_ >= content_.size()) return Status();
    size_t take = std::min(n, content_.size() - pos_);
    // Deliver the bytes before the fault; the next read fails.
    if (fail_at_ < pos_ + take) take = fail_at_ - pos_;
    std::memcpy(buf, content_.data() + pos_, take);
    pos_ += take;
    *got = take;
    return Status();
  }

  Status Close() override {
    if (closed_) return Status();
    closed_ = true;
    // The file counts as closed even when the fault below fails the call; a second Close then
    // returns success.
    --fs_->open_files_;
    return fs_->faults_.fail_close.count(name_) ? Status::IoError(name_, EIO) : Status();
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
  MemoryOutput(MemoryFileSystem* fs, std::string name)
      : fs_(fs), name_(std::move(name)), content_(fs_->written_[name_]) {
    ++fs_->open_files_;
    content_.clear();
    fs_->write_failed_.erase(name_);
    auto it = fs_->faults_.write_at.find(name_);
    if (it != fs_->faults_.write_at.end()) fail_at_ = it->second;
  }
  ~MemoryOutput() override { Discard(); }

  Status Write(const char* data, size_t n) override {
    // Reaching the limit exactly is still a good write. With a limit of 5 and 3 bytes held, a
    // write of 4 keeps its first 2 bytes and fails.
    if (content_.size() + n > fail_at_) {
      content_.append(data, fail_at_ - std::min(fail_at_, content_.size()));
      fs_->write_failed_.insert(name_);
      return Status::IoError(name_, ENOSPC);
    }
    content_.append(data, n);
    return Status();
  }
  Status Flush() override { return Status(); }
  // The new content takes the name only when the file closes well.
  Status Close() override {
    if (closed_) return Status();
    closed_ = true;
    --fs_->open_files_;
    if (fs_->faults_.fail_close.count(name_)) return Status::IoError(name_, EIO);
    fs_->files_[name_] = content_;
    return Status();
  }
  void Discard() override {
    if (closed_) return;
    closed_ = true;
    --fs_->open_files_;
  }

 private:
  MemoryFileSystem* fs_;
  std::string name_;
  std::string& content_;  // in written_, whose nodes stay where they are
  size_t fail_at_ = SIZE_MAX;
  bool closed_ = false;
};

std::vector<std::string> MemoryFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, content] : files_) names.push_back(name);
  return names;
}

Status MemoryFileSystem::OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) {
  const std::string key(name);
  // Recorded before the checks, so opens that fail are listed too.
  reads_.push_back(key);
  if (directories_.count(key)) return Status::IoError(name, EISDIR);
  if (faults_.fail_open.count(key)) return Status::IoError(name, EACCES);
  auto it = files_.find(key);
  if (it == files_.end()) return Status::IoError(name, ENOENT);
  *file = std::make_unique<MemoryInput>(this, key, it->second);
  return Status();
}

Status MemoryFileSystem::OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) {
  const std::string key(name);
  // Refused before a MemoryOutput exists, since its constructor clears what Written holds for the
  // name.
  if (directories_.count(key)) return Status::IoError(name, EISDIR);
  if (faults_.fail_open.count(key)) return Status::IoError(name, EACCES);
  *file = std::make_unique<MemoryOutput>(this, key);
  return Status();
}

void MemoryFileSystem::Remove(std::string_view name) { files_.erase(std::string(name)); }

const std::string& MemoryFileSystem::Written(std::string_view name) const {
  // Static because a reference is returned, which must stay valid after the call.
  static const std::string kNone;
  auto it = written_.find(std::string(name));
  return it == written_.end() ? kNone : it->second;
}

}  // namespace quillox::testing
