#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace quillox {

namespace {

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Takes an advisory lock of `kind` (LOCK_SH to read, LOCK_EX to write) on
// `fd`. A file that is locked against it, by this process under any name or
// by another one, is busy: `fd` is closed and EBUSY reported. A file system
// without locks does not stop the open.
bool LockOrBusy(int fd, int kind, int* errnum) {
  if (::flock(fd, kind | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  ::close(fd);
  *errnum = EBUSY;
  return false;
}

// Files are opened with O_NONBLOCK, so that opening a FIFO without a peer
// fails (for writing) or finds an empty file (for reading) instead of
// waiting forever; reads and writes then block as usual.
void ClearNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

}  // namespace

std::unique_ptr<InputFile> PosixFileSystem::OpenForRead(std::string_view name, int* errnum) {
  const std::string path(name);
  // The C library opens a directory for reading and fails only at the first
  // read; a directory is no text file, so it is refused here.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *errnum = EISDIR;
    return nullptr;
  }
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *errnum = ErrnoOr(ENOENT);
    return nullptr;
  }
  // A file open for writing is not opened for reading, as Windows refuses
  // it too: an @incn of the run's own output would read what it writes,
  // forever. The shared lock stays while the file is read.
  if (!LockOrBusy(fd, LOCK_SH, errnum)) return nullptr;
  ClearNonBlocking(fd);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    *errnum = ErrnoOr(EIO);
    ::close(fd);
    return nullptr;
  }
  return AdoptInputStream(f);
}

std::unique_ptr<OutputFile> PosixFileSystem::OpenForWrite(std::string_view name, int* errnum) {
  errno = 0;
  // Not truncated before the lock is had: a file that is being read (the
  // input itself, under another name) or written stays as it is.
  const int fd =
      ::open(std::string(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    *errnum = ErrnoOr(EIO);
    return nullptr;
  }
  if (!LockOrBusy(fd, LOCK_EX, errnum)) return nullptr;
  ClearNonBlocking(fd);
  struct stat st;
  errno = 0;
  if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
    *errnum = ErrnoOr(EIO);
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    *errnum = ErrnoOr(EIO);
    ::close(fd);
    return nullptr;
  }
  return AdoptOutputStream(f);
}

}  // namespace quillox
