/*
 * Runs a filter between two stdio streams so that its output can still be withdrawn and the input
 * passed through instead. The constructor notes where each stream starts if it is a regular file;
 * a negative start means the stream can't be rewound. Input that can't be reread is copied to one
 * spool while it is read, and output that can't be cut back waits in another. Deliver then lets
 * the result out, while GiveBack drops it and writes the input.
 */
#include "cli/filter_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace quillox {

namespace {

// Passes reads through and appends each successful chunk to `keep_`, which it does not own.
class KeepingInput : public InputFile {
 public:
  KeepingInput(std::unique_ptr<InputFile> input, Spool* keep)
      : input_(std::move(input)), keep_(keep) {}

  Status Read(char* buf, size_t n, size_t* got) override {
    const Status status = input_->Read(buf, n, got);
    if (status.ok() && keep_ != nullptr && *got > 0) {
      // A failed append fails the read too, because GiveBack could no longer return the whole
      // input.
      if (Status kept = keep_->Append(std::string_view(buf, *got)); !kept.ok()) return kept;
    }
    return status;
  }
  Status Close() override { return input_->Close(); }

 private:
  std::unique_ptr<InputFile> input_;
  Spool* keep_;  // null when the input can be read again
};

// Flush and Close have nothing to do, since the bytes stay in the spool until Deliver copies them
// out.
class HeldOutput : public OutputFile {
 public:
  explicit HeldOutput(Spool& spool) : spool_(spool) {}
  Status Write(const char* data, size_t n) override {
    return spool_.Append(std::string_view(data, n));
  }
  Status Flush() override { return Status(); }
  Status Close() override { return Status(); }

 private:
  Spool& spool_;
};

Status Put(std::FILE* out, const char* data, size_t n) {
  if (n > 0 && std::fwrite(data, 1, n, out) != n) return Status::IoError("-", errno);
  return Status();
}

}  // namespace

FilterStreams::FilterStreams(std::FILE* in, std::FILE* out, size_t memory_limit)
    : in_(in), out_(out), read_(memory_limit), written_(memory_limit) {
  struct stat st;
  const int fd = fileno(in_);
  // lseek sees the descriptor's position, not what stdio has buffered, so the object must be built
  // before anything is read from `in`.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) in_start_ = lseek(fd, 0, SEEK_CUR);
  const int out_fd = fileno(out_);
  // For a file opened to append, the offset may be 0 although 500 bytes are there; GiveBack would
  // then cut those away too.
  if (out_fd >= 0 && fstat(out_fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Where the output begins: its end for a file opened to append to.
    out_start_ = (fcntl(out_fd, F_GETFL) & O_APPEND) != 0 ? st.st_size : lseek(out_fd, 0, SEEK_CUR);
  }
}

std::unique_ptr<InputFile> FilterStreams::Input() {
  return std::make_unique<KeepingInput>(InputFromStream(in_),
                                        in_start_ >= 0 ? nullptr : &read_);
}

std::unique_ptr<OutputFile> FilterStreams::Output() {
  if (out_start_ >= 0) return OutputToStream(out_);
  return std::make_unique<HeldOutput>(written_);
}

Status FilterStreams::Deliver() {
  if (out_start_ < 0) return written_.CopyTo(out_);
  if (std::fflush(out_) != 0) return Status::IoError("-", errno);
  return Status();
}

Status FilterStreams::GiveBack() {
  if (out_start_ >= 0) {
    // What the run wrote goes, also what stdio still holds of it.
    std::fflush(out_);
    std::clearerr(out_);
    // Truncating doesn't move the file position. With a start of 100 and 40 bytes written, the
    // next write would otherwise land at 140 and leave a gap of zeros.
    if (ftruncate(fileno(out_), out_start_) != 0 || std::fseek(out_, out_start_, SEEK_SET) != 0) {
      return Status::IoError("-", errno);
    }
  }
  std::vector<char> buf(256 * 1024);
  if (in_start_ >= 0) {
    // The file again, from where the input began, whatever stdio has read.
    const int fd = fileno(in_);
    // pread takes its own offset, so the position that reading has already advanced doesn't
    // matter.
    off_t at = in_start_;
    for (;;) {
      const ssize_t n = pread(fd, buf.data(), buf.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::IoError("-", errno);
      if (n == 0) break;
      if (Status s = Put(out_, buf.data(), static_cast<size_t>(n)); !s.ok()) return s;
      at += n;
    }
  } else {
    // The kept part goes first, as it precedes what is still unread in `in_`.
    if (Status s = read_.CopyTo(out_); !s.ok()) return s;
    // With nothing read from a terminal, going on would wait for someone to type.
    if (read_.size() == 0 && fileno(in_) >= 0 && isatty(fileno(in_))) return Status();
    // The rest, as far as it can be read: after a read error there may be
    // nothing more.
    for (;;) {
      const size_t n = std::fread(buf.data(), 1, buf.size(), in_);
      if (Status s = Put(out_, buf.data(), n); !s.ok()) return s;
      // A short count means end of input or a read error; both end the copy without failing it.
      if (n < buf.size()) break;
    }
  }
  if (std::fflush(out_) != 0) return Status::IoError("-", errno);
  return Status();
}

// Accepts both spellings, "--post=-" and "--post" followed by "-"; a trailing "--post" with no
// value doesn't count.
bool NamesAFilter(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--post=-" || arg == "--pri=-") return true;
    if ((arg == "--post" || arg == "--pri") && i + 1 < argc && std::string_view(argv[i + 1]) == "-") {
      return true;
    }
  }
  return false;
}

}  // namespace quillox
