#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/pending_files.h"

namespace quillox {

namespace {

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// The key under which a name is known while it is replaced: absolute, with
// every link of its directories resolved. A link under the name itself is
// not followed: the link is what gets replaced, not the file it names.
std::string ReplaceKey(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(name, ec).lexically_normal();
  const std::filesystem::path dir = std::filesystem::weakly_canonical(path.parent_path(), ec);
  return ec ? path.string() : (dir / path.filename()).string();
}

// The key of a name to read: every link resolved, so that any path that
// reaches a name being replaced finds its key.
std::string ReadKey(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::weakly_canonical(name, ec);
  return ec ? ReplaceKey(name) : path.string();
}

// The permission bits of a file created now with 0666: what the umask lets
// through. Read once; umask can only be read by setting it.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

// The new content of a name, in a hidden file beside it: written through
// the C library's stream file, then synced and renamed into place.
class ReplacingFile : public OutputFile {
 public:
  ReplacingFile(std::FILE* f, std::string temp, int pending_slot, std::string name,
                std::string key, std::shared_ptr<std::set<std::string>> replacing)
      : fd_(::fileno(f)),
        pending_slot_(pending_slot),
        file_(AdoptOutputStream(f, name)),
        temp_(std::move(temp)),
        name_(std::move(name)),
        key_(std::move(key)),
        replacing_(std::move(replacing)) {
    replacing_->insert(key_);
  }
  ~ReplacingFile() override { Discard(); }

  Status Write(const char* data, size_t n) override { return file_->Write(data, n); }
  Status Flush() override { return file_->Flush(); }

  Status Close() override {
    if (file_ == nullptr) return Status();
    Status status = file_->Flush();
    // On disk before the rename, so that a crash leaves the old file or
    // the whole new one, never an empty one.
    errno = 0;
    if (status.ok() && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      status = Status::IoError(name_, ErrnoOr(EIO));
    }
    const Status closed = file_->Close();
    file_.reset();
    if (status.ok()) status = closed;
    {
      const TerminationSignalsHeld held;
      errno = 0;
      if (status.ok() && std::rename(temp_.c_str(), name_.c_str()) != 0) {
        status = Status::IoError(name_, ErrnoOr(EIO));
      }
      if (!status.ok()) ::unlink(temp_.c_str());
      ForgetPendingFile(pending_slot_);
    }
    if (status.ok()) SyncDirectoryOf(name_);
    replacing_->erase(key_);
    return status;
  }

  void Discard() override {
    if (file_ == nullptr) return;
    file_->Close();
    file_.reset();
    {
      const TerminationSignalsHeld held;
      ::unlink(temp_.c_str());
      ForgetPendingFile(pending_slot_);
    }
    replacing_->erase(key_);
  }

 private:
  // The rename itself made durable; a directory that cannot be synced still
  // holds the complete new file.
  static void SyncDirectoryOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
      ::fsync(dir_fd);
      ::close(dir_fd);
    }
  }

  int fd_;
  int pending_slot_;
  std::unique_ptr<OutputFile> file_;
  std::string temp_;
  std::string name_;
  std::string key_;
  std::shared_ptr<std::set<std::string>> replacing_;
};

PosixFileSystem::PosixFileSystem() : replacing_(std::make_shared<std::set<std::string>>()) {}
PosixFileSystem::~PosixFileSystem() = default;

Status PosixFileSystem::OpenForRead(std::string_view name, std::unique_ptr<InputFile>* file) {
  const std::string path(name);
  if (!replacing_->empty() && replacing_->count(ReadKey(path))) {
    return Status::IoError(name, EBUSY);
  }
  errno = 0;
  // Opened without waiting, so that a FIFO without a peer does not hang the
  // open; it is refused below like every file that is not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Status::IoError(name, ErrnoOr(ENOENT));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int reason = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    return Status::IoError(name, reason);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    const int reason = ErrnoOr(EIO);
    ::close(fd);
    return Status::IoError(name, reason);
  }
  *file = AdoptInputStream(f, name);
  return Status();
}

Status PosixFileSystem::OpenForWrite(std::string_view name, std::unique_ptr<OutputFile>* file) {
  const std::string path(name);
  mode_t mode = NewFileMode();
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::IoError(name, EISDIR);
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return Status::IoError(name, EISDIR);
  // A short hidden name of its own, so that it fits the name limit
  // whatever the output's length; mkostemp makes it unique.
  std::string temp = dir + kTemporaryPrefix + "XXXXXX";
  int fd = -1;
  int pending_slot = -1;
  {
    const TerminationSignalsHeld held;
    errno = 0;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) pending_slot = RememberPendingFile(temp.c_str());
  }
  if (fd < 0) return Status::IoError(name, ErrnoOr(EIO));
  if (::fchmod(fd, mode) != 0) {
    // A file system without permission bits keeps its own; not a failure.
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    const int reason = ErrnoOr(EIO);
    ::close(fd);
    const TerminationSignalsHeld held;
    ::unlink(temp.c_str());
    ForgetPendingFile(pending_slot);
    return Status::IoError(name, reason);
  }
  *file = std::make_unique<ReplacingFile>(f, std::move(temp), pending_slot, path, ReplaceKey(path),
                                          replacing_);
  return Status();
}

void PosixFileSystem::Remove(std::string_view name) {
  const std::string path(name);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace quillox
