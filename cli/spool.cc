/*
 * Keeps appended bytes in memory and, past a limit, in a temporary file. Append starts the file
 * through Spill and falls back to memory through Unspill when a write fails; CopyTo replays the
 * file, then memory. Writes move the descriptor's offset while reads use pread, which leaves it
 * alone, so copying does not disturb later appends.
 */
#include "cli/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace quillox {

namespace {

// write may take fewer bytes than asked, so it is repeated for the rest.
Status WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return Status::IoError("", errno);
    }
    data += done;
    n -= static_cast<size_t>(done);
  }
  return Status();
}

Status Put(std::FILE* out, const char* data, size_t n) {
  if (n > 0 && std::fwrite(data, 1, n, out) != n) return Status::IoError("-", errno);
  return Status();
}

}  // namespace

Spool::~Spool() {
  if (fd_ >= 0) ::close(fd_);
}

bool Spool::Spill() {
  if (spill_failed_) return false;
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                     "/quillox-cli-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    spill_failed_ = true;
    return false;
  }
  // Unnamed from the start: it goes with the process, however that ends.
  ::unlink(name.c_str());
  fd_ = fd;
  // `memory_` is emptied after the whole write has succeeded, so a failure here loses nothing.
  if (!WriteAll(fd_, memory_.data(), memory_.size()).ok()) {
    ::close(fd_);
    fd_ = -1;
    spill_failed_ = true;
    return false;
  }
  file_size_ = memory_.size();
  memory_.clear();
  memory_.shrink_to_fit();
  return true;
}

// Reads just `file_size_` bytes: what a failed write left behind them is also still in `memory_`
// and would otherwise appear twice.
Status Spool::Unspill() {
  std::string back(file_size_, '\0');
  size_t got = 0;
  while (got < back.size()) {
    const ssize_t n = ::pread(fd_, back.data() + got, back.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the file is shorter than `file_size_`, reported as EIO because errno is
    // not set then.
    if (n <= 0) return Status::IoError("", n < 0 ? errno : EIO);
    got += static_cast<size_t>(n);
  }
  ::close(fd_);
  fd_ = -1;
  file_size_ = 0;
  spill_failed_ = true;
  memory_.insert(0, back);
  return Status();
}

Status Spool::Append(std::string_view bytes) {
  if (fd_ < 0) {
    memory_.append(bytes);
    // Exactly the limit still stays in memory. A failed Spill is no error, as the bytes are kept
    // where they are.
    if (memory_.size() > memory_limit_) Spill();
    return Status();
  }
  // A large append goes to the file as it is; small ones gather in memory
  // and go a buffer-full at a time.
  if (memory_.empty() && bytes.size() >= memory_limit_ / 8) {
    if (WriteAll(fd_, bytes.data(), bytes.size()).ok()) {
      file_size_ += bytes.size();
      return Status();
    }
    memory_.append(bytes);
    return Unspill();
  }
  memory_.append(bytes);
  if (memory_.size() < memory_limit_ / 8) return Status();
  if (WriteAll(fd_, memory_.data(), memory_.size()).ok()) {
    file_size_ += memory_.size();
    memory_.clear();
    return Status();
  }
  // memory_ still holds what failed to go; the file's good bytes, up to
  // file_size_, go back in front of it.
  return Unspill();
}

Status Spool::CopyTo(std::FILE* out) const {
  if (fd_ >= 0) {
    std::vector<char> buf(1024 * 1024);
    uint64_t at = 0;
    while (at < file_size_) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), file_size_ - at));
      const ssize_t n = ::pread(fd_, buf.data(), want, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Status::IoError("", n < 0 ? errno : EIO);
      if (Status s = Put(out, buf.data(), static_cast<size_t>(n)); !s.ok()) return s;
      at += static_cast<uint64_t>(n);
    }
  }
  if (Status s = Put(out, memory_.data(), memory_.size()); !s.ok()) return s;
  // stdio may hold bytes back, so a full disk may show up only at this flush.
  if (std::fflush(out) != 0) return Status::IoError("-", errno);
  return Status();
}

}  // namespace quillox
