#include "engine/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quillox {

// ---------------------------------------------------------------- FileBuffer

void FileBuffer::Reset(size_t full_size) {
  full_size_ = full_size;
  size_ = full_size < kFirstSize ? full_size : kFirstSize;
  bytes_ = std::make_unique_for_overwrite<char[]>(size_);
}

void FileBuffer::Release() {
  bytes_.reset();
  size_ = full_size_ = 0;
}

void FileBuffer::Grow(size_t size, size_t keep) {
  if (size <= size_) return;
  // Doubling keeps the copies of a growing buffer few.
  if (size < 2 * size_) size = 2 * size_;
  if (size > full_size_) size = full_size_;
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  if (keep > 0) std::memcpy(bytes.get(), bytes_.get(), keep);
  bytes_ = std::move(bytes);
  size_ = size;
}

// ---------------------------------------------------------------- TextReader

void TextReader::Attach(std::unique_ptr<InputFile> file, std::string_view name,
                        size_t buffer_size) {
  file_ = std::move(file);
  name_.assign(name);
  buf_.Reset(buffer_size < 2 ? 2 : buffer_size);
  mark_ = 0;
  pos_ = end_ = 0;
  eof_ = false;
  read_filled_ = false;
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
    if (!ReadMore() && !status_.ok()) return false;
  }
}

bool TextReader::ReadMore() {
  if (eof_ || file_ == nullptr) return false;
  mark_ = 0;
  const size_t avail = end_ - pos_;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, avail);
    pos_ = 0;
    end_ = avail;
  }
  // A file that filled the buffer may well be large: read more at once.
  if (read_filled_ || end_ == buf_.size()) buf_.Grow(2 * buf_.size(), end_);
  size_t n = 0;
  const size_t wanted = buf_.size() - end_;
  const Status read = file_->Read(buf_.data() + end_, wanted, &n);
  read_filled_ = n == wanted;
  if (!read.ok()) {
    if (status_.ok()) status_ = Status::IoError(name_, read.errnum());
    eof_ = true;
    // What was read before the error is not handed out: the run ends.
    pos_ = end_ = 0;
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += n;
  return true;
}

std::string_view TextReader::PeekLineEnd() {
  size_t searched = pos_;
  for (;;) {
    const void* nl = std::memchr(buf_.data() + searched, '\n', end_ - searched);
    if (nl != nullptr) {
      const size_t at = static_cast<const char*>(nl) - buf_.data();
      return at > pos_ && buf_[at - 1] == '\r' ? "\r\n" : "\n";
    }
    if (pos_ == 0 && end_ == buf_.full_size()) return {};  // a line longer than the buffer
    searched = end_ - pos_;  // where the unread bytes end once moved to the start
    if (!ReadMore()) return {};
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
    const Status closed = file_->Close();
    if (!closed.ok() && status_.ok()) status_ = Status::IoError(name_, closed.errnum());
    file_.reset();
  }
  buf_.Release();
  mark_ = 0;
  pos_ = end_ = 0;
  return status_;
}

// ---------------------------------------------------------------- TextWriter

void TextWriter::Attach(std::unique_ptr<OutputFile> file, std::string_view name,
                        size_t buffer_size) {
  file_ = std::move(file);
  name_.assign(name);
  buf_.Reset(buffer_size < 1 ? 1 : buffer_size);
  used_ = 0;
  written_ = 0;
  SetLineEnd("\r\n");  // also the pair EndLine copies, which an earlier file may have changed
  status_ = Status();
}

void TextWriter::Fail(const Status& failure) {
  if (status_.ok() && !failure.ok()) status_ = Status::IoError(name_, failure.errnum());
}

void TextWriter::Drain() {
  if (used_ > 0 && file_ != nullptr && status_.ok()) Fail(file_->Write(buf_.data(), used_));
  written_ += used_;
  used_ = 0;
}

void TextWriter::WriteSlow(std::string_view bytes) {
  if (file_ == nullptr || !status_.ok()) {
    used_ = 0;
    return;
  }
  // The file is handed the same pieces as with the whole buffer from the
  // start: a buffer that has not reached its full size grows instead.
  if (used_ + bytes.size() <= buf_.full_size()) {
    buf_.Grow(used_ + bytes.size(), used_);
    bytes.copy(buf_.data() + used_, bytes.size());
    used_ += bytes.size();
    return;
  }
  Drain();
  if (bytes.size() <= buf_.full_size()) {
    buf_.Grow(bytes.size(), 0);
    bytes.copy(buf_.data(), bytes.size());
    used_ = bytes.size();
  } else if (status_.ok()) {
    Fail(file_->Write(bytes.data(), bytes.size()));
    written_ += bytes.size();
  }
}

void TextWriter::Flush() {
  Drain();
  if (file_ != nullptr && status_.ok()) Fail(file_->Flush());
}

Status TextWriter::Close(bool keep_after_error) {
  if (file_ != nullptr) {
    Drain();
    if (status_.ok() || keep_after_error) {
      Fail(file_->Close());
    } else {
      file_->Discard();
    }
    file_.reset();
  }
  buf_.Release();
  used_ = 0;
  return status_;
}

void TextWriter::Discard() {
  if (file_ != nullptr) {
    // Handed over all the same, so that the file saw everything that was
    // written before it goes.
    Drain();
    file_->Discard();
    file_.reset();
  }
  buf_.Release();
  used_ = 0;
}

}  // namespace quillox
