#include "engine/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quillox {

namespace {

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

class StdInputFile : public InputFile {
 public:
  StdInputFile(std::FILE* f, bool owned) : f_(f), owned_(owned) {}
  ~StdInputFile() override { Close(); }

  long Read(char* buf, size_t n, int* errnum) override {
    errno = 0;
    size_t got = std::fread(buf, 1, n, f_);
    if (got == 0 && std::ferror(f_)) {
      *errnum = ErrnoOr(EIO);
      return -1;
    }
    return static_cast<long>(got);
  }

  int Close() override {
    if (f_ == nullptr) return 0;
    int rc = 0;
    if (owned_ && std::fclose(f_) != 0) rc = ErrnoOr(EIO);
    f_ = nullptr;
    return rc;
  }

 private:
  std::FILE* f_;
  bool owned_;
};

class StdOutputFile : public OutputFile {
 public:
  StdOutputFile(std::FILE* f, bool owned) : f_(f), owned_(owned) {}
  ~StdOutputFile() override { Close(); }

  int Write(const char* data, size_t n) override {
    errno = 0;
    if (std::fwrite(data, 1, n, f_) != n) return ErrnoOr(EIO);
    return 0;
  }

  int Flush() override {
    errno = 0;
    if (std::fflush(f_) != 0) return ErrnoOr(EIO);
    return 0;
  }

  int Close() override {
    if (f_ == nullptr) return 0;
    int rc = Flush();
    if (owned_) {
      errno = 0;
      if (std::fclose(f_) != 0 && rc == 0) rc = ErrnoOr(EIO);
    }
    f_ = nullptr;
    return rc;
  }

 private:
  std::FILE* f_;
  bool owned_;
};

class NullOutputFile : public OutputFile {
 public:
  int Write(const char*, size_t) override { return 0; }
  int Flush() override { return 0; }
  int Close() override { return 0; }
};

}  // namespace

std::unique_ptr<InputFile> StdFileSystem::OpenForRead(std::string_view name, int* errnum) {
  const std::string path(name);
  // The C library opens a directory for reading and fails only at the first
  // read; a directory is no text file, so it is refused here.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *errnum = EISDIR;
    return nullptr;
  }
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *errnum = ErrnoOr(ENOENT);
    return nullptr;
  }
  return AdoptInputStream(f);
}

std::unique_ptr<OutputFile> StdFileSystem::OpenForWrite(std::string_view name, int* errnum) {
  errno = 0;
  std::FILE* f = std::fopen(std::string(name).c_str(), "wb");
  if (f == nullptr) {
    *errnum = ErrnoOr(EIO);
    return nullptr;
  }
  return AdoptOutputStream(f);
}

void StdFileSystem::DeleteIfEmpty(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path path(std::string{name});
  // Only a regular file of 0 bytes goes: a device such as /dev/null also
  // reports size 0 and must stay.
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 &&
      !ec) {
    std::filesystem::remove(path, ec);
  }
}

std::unique_ptr<InputFile> AdoptInputStream(std::FILE* stream) {
  // The readers buffer for themselves.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return std::make_unique<StdInputFile>(stream, true);
}

std::unique_ptr<OutputFile> AdoptOutputStream(std::FILE* stream) {
  std::setvbuf(stream, nullptr, _IONBF, 0);
  return std::make_unique<StdOutputFile>(stream, true);
}

std::unique_ptr<InputFile> InputFromStream(std::FILE* stream) {
  return std::make_unique<StdInputFile>(stream, false);
}

std::unique_ptr<OutputFile> OutputToStream(std::FILE* stream) {
  return std::make_unique<StdOutputFile>(stream, false);
}

std::unique_ptr<OutputFile> NullOutput() { return std::make_unique<NullOutputFile>(); }

// ---------------------------------------------------------------- TextReader

void TextReader::Attach(std::unique_ptr<InputFile> file, std::string_view name,
                        size_t buffer_size) {
  file_ = std::move(file);
  name_.assign(name);
  buf_.assign(buffer_size < 2 ? 2 : buffer_size, '\0');
  pos_ = end_ = 0;
  eof_ = false;
  line_done_ = false;
  status_ = Status();
}

// Makes sure that at least one byte is buffered, and that a lone CR at the
// end of the buffer is followed by the next byte of the file, so that a CR LF
// split across two reads is still seen as one line end. Returns false when
// nothing is left to read.
bool TextReader::EnsureData() {
  for (;;) {
    const size_t avail = end_ - pos_;
    if (avail > 1 || (avail == 1 && (buf_[pos_] != '\r' || eof_))) return true;
    if (eof_ || file_ == nullptr) return avail > 0;
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, avail);
      pos_ = 0;
      end_ = avail;
    }
    int errnum = 0;
    long n = file_->Read(buf_.data() + end_, buf_.size() - end_, &errnum);
    if (n < 0) {
      if (status_.ok()) status_ = Status::IoError(name_, errnum);
      eof_ = true;
      // What was read before the error is not handed out: the run ends.
      pos_ = end_ = 0;
      return false;
    }
    if (n == 0) {
      eof_ = true;
    } else {
      end_ += static_cast<size_t>(n);
    }
  }
}

bool TextReader::NextLinePiece(std::string_view* piece) {
  if (line_done_) {
    line_done_ = false;
    return false;
  }
  if (!EnsureData()) return false;
  const char* start = buf_.data() + pos_;
  const size_t avail = end_ - pos_;
  const void* nl = std::memchr(start, '\n', avail);
  if (nl != nullptr) {
    size_t len = static_cast<const char*>(nl) - start;
    pos_ += len + 1;
    if (len > 0 && start[len - 1] == '\r') --len;
    *piece = std::string_view(start, len);
    line_done_ = true;
    return true;
  }
  size_t len = avail;
  // A CR at the end of the buffer may begin a CR LF: keep it for the next
  // piece, which EnsureData completes first.
  if (start[len - 1] == '\r' && !eof_) --len;
  pos_ += len;
  *piece = std::string_view(start, len);
  return true;
}

std::string_view TextReader::ReadLineView(std::string& scratch) {
  std::string_view piece;
  if (!NextLinePiece(&piece)) return {};
  if (line_done_) {
    line_done_ = false;
    return piece;
  }
  scratch.assign(piece);
  while (NextLinePiece(&piece)) scratch.append(piece);
  return scratch;
}

void TextReader::ReadLine(std::string& line) {
  line.clear();
  std::string_view piece;
  while (NextLinePiece(&piece)) line.append(piece);
}

Status TextReader::Close() {
  if (file_ != nullptr) {
    int rc = file_->Close();
    if (rc != 0 && status_.ok()) status_ = Status::IoError(name_, rc);
    file_.reset();
  }
  buf_.clear();
  buf_.shrink_to_fit();
  pos_ = end_ = 0;
  return status_;
}

// ---------------------------------------------------------------- TextWriter

void TextWriter::Attach(std::unique_ptr<OutputFile> file, std::string_view name,
                        size_t buffer_size) {
  file_ = std::move(file);
  name_.assign(name);
  buf_.assign(buffer_size < 1 ? 1 : buffer_size, '\0');
  used_ = 0;
  status_ = Status();
}

void TextWriter::Fail(int errnum) {
  if (status_.ok()) status_ = Status::IoError(name_, errnum);
}

void TextWriter::Drain() {
  if (used_ > 0 && file_ != nullptr && status_.ok()) {
    int rc = file_->Write(buf_.data(), used_);
    if (rc != 0) Fail(rc);
  }
  used_ = 0;
}

void TextWriter::WriteSlow(std::string_view bytes) {
  if (file_ == nullptr || !status_.ok()) {
    used_ = 0;
    return;
  }
  Drain();
  if (bytes.size() <= buf_.size()) {
    bytes.copy(buf_.data(), bytes.size());
    used_ = bytes.size();
  } else if (status_.ok()) {
    int rc = file_->Write(bytes.data(), bytes.size());
    if (rc != 0) Fail(rc);
  }
}

void TextWriter::Flush() {
  Drain();
  if (file_ != nullptr && status_.ok()) {
    int rc = file_->Flush();
    if (rc != 0) Fail(rc);
  }
}

Status TextWriter::Close() {
  if (file_ != nullptr) {
    Drain();
    int rc = file_->Close();
    if (rc != 0) Fail(rc);
    file_.reset();
  }
  buf_.clear();
  buf_.shrink_to_fit();
  used_ = 0;
  return status_;
}

}  // namespace quillox
