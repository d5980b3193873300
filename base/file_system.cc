/*
 * Puts C streams behind the InputFile and OutputFile interfaces and turns their failures into a
 * Status that carries the name and an errno value. StdFileSystem opens files by name and hands the
 * streams to the Adopt functions, whose objects close them. InputFromStream and OutputToStream
 * wrap a stream that stays the caller's. Close may be called again, and the destructors rely on
 * that; Read, Write and Flush need a stream that is not yet closed.
 */
#include "base/file_system.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace quillox {

namespace {

// Library calls don't reset errno on success, so callers set it to 0 first; otherwise an older
// error could be reported.
int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

class StdInputFile : public InputFile {
 public:
  StdInputFile(std::FILE* f, std::string_view name, bool owned)
      : f_(f), name_(name), owned_(owned) {}
  ~StdInputFile() override { Close(); }

  Status Read(char* buf, size_t n, size_t* got) override {
    errno = 0;
    *got = std::fread(buf, 1, n, f_);
    // Zero bytes with an OK status means the end of the file; bytes that did arrive are returned
    // as a success.
    if (*got == 0 && std::ferror(f_)) return Status::IoError(name_, ErrnoOr(EIO));
    return Status();
  }

  Status Close() override {
    if (f_ == nullptr) return Status();
    errno = 0;
    // A borrowed stream skips fclose and stays open.
    const bool failed = owned_ && std::fclose(f_) != 0;
    // Cleared even after a failure, since fclose ends the stream either way and a second call
    // would be invalid.
    f_ = nullptr;
    return failed ? Status::IoError(name_, ErrnoOr(EIO)) : Status();
  }

 private:
  std::FILE* f_;
  std::string name_;
  bool owned_;
};

class StdOutputFile : public OutputFile {
 public:
  StdOutputFile(std::FILE* f, std::string_view name, bool owned)
      : f_(f), name_(name), owned_(owned) {}
  ~StdOutputFile() override { Close(); }

  Status Write(const char* data, size_t n) override {
    errno = 0;
    if (std::fwrite(data, 1, n, f_) != n) return Status::IoError(name_, ErrnoOr(EIO));
    return Status();
  }

  Status Flush() override {
    errno = 0;
    if (std::fflush(f_) != 0) return Status::IoError(name_, ErrnoOr(EIO));
    return Status();
  }

  Status Close() override {
    if (f_ == nullptr) return Status();
    // Borrowed streams are flushed too. If both steps fail, the flush's error is the one kept.
    Status status = Flush();
    if (owned_) {
      errno = 0;
      if (std::fclose(f_) != 0 && status.ok()) status = Status::IoError(name_, ErrnoOr(EIO));
    }
    f_ = nullptr;
    return status;
  }

 private:
  std::FILE* f_;
  std::string name_;
  bool owned_;
};

class NullOutputFile : public OutputFile {
 public:
  Status Write(const char*, size_t) override { return Status(); }
  Status Flush() override { return Status(); }
  Status Close() override { return Status(); }
};

}  // namespace

Status StdFileSystem::OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) {
  const std::string path(name);
  // The C library opens a directory for reading and fails only at the first
  // read; a directory is no text file, so it is refused here.
  std::error_code ec;
  // For a missing name this is false instead of throwing, and fopen below then reports the reason.
  if (std::filesystem::is_directory(path, ec)) return Status::IoError(name, EISDIR);
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return Status::IoError(name, ErrnoOr(ENOENT));
  *file = AdoptInputStream(f, name);
  return Status();
}

Status StdFileSystem::OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) {
  errno = 0;
  std::FILE* f = std::fopen(std::string(name).c_str(), "wb");
  if (f == nullptr) return Status::IoError(name, ErrnoOr(EIO));
  *file = AdoptOutputStream(f, name);
  return Status();
}

void StdFileSystem::Remove(std::string_view name) {
  std::error_code ec;
  // The braces matter: with parentheses around name this would declare a function.
  const std::filesystem::path path(std::string{name});
  // symlink_status doesn't follow links, so a link to a directory is removed while a directory
  // itself stays. Errors are dropped.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
    std::filesystem::remove(path, ec);
  }
}

std::unique_ptr<InputFile> AdoptInputStream(std::FILE* stream, std::string_view name) {
  // The readers buffer for themselves.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return std::make_unique<StdInputFile>(stream, name, true);
}

std::unique_ptr<OutputFile> AdoptOutputStream(std::FILE* stream, std::string_view name) {
  // setvbuf has to precede any other operation on the stream. Unbuffered, a failed write shows up
  // in Write itself.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return std::make_unique<StdOutputFile>(stream, name, true);
}

std::unique_ptr<InputFile> InputFromStream(std::FILE* stream, std::string_view name) {
  return std::make_unique<StdInputFile>(stream, name, false);
}

std::unique_ptr<OutputFile> OutputToStream(std::FILE* stream, std::string_view name) {
  return std::make_unique<StdOutputFile>(stream, name, false);
}

std::unique_ptr<OutputFile> NullOutput() { return std::make_unique<NullOutputFile>(); }

}  // namespace quillox
