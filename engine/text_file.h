// The engine's text-file layer, on the files of a FileSystem.
//
// TextReader reads lines ending in CR LF or LF (a CR not followed by LF is
// an ordinary byte; a last line without an end is a line). TextWriter writes
// what it is given and ends lines with CR LF, or with the line end it is
// told. Both are buffered; the first
// error is kept and later operations do nothing, so a caller checks once per
// line or at the end.
#ifndef QUILLOX_ENGINE_TEXT_FILE_H_
#define QUILLOX_ENGINE_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "base/status.h"

namespace quillox {

constexpr size_t kDefaultTextBufferSize = 1024 * 1024;

// The bytes of a file's buffer. A buffer starts at kFirstSize (or its full
// size when that is smaller) and grows to its full size only as the file
// needs it: a run opens several files, most of them far smaller than the
// full size. The bytes are left uninitialised; every byte is written before
// it is read.
class FileBuffer {
 public:
  static constexpr size_t kFirstSize = 16 * 1024;

  // Sets the full size and allocates the first part.
  void Reset(size_t full_size);
  void Release();
  // Grows to hold at least `size` bytes (at most the full size), keeping
  // the first `keep` bytes.
  void Grow(size_t size, size_t keep);

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  size_t full_size() const { return full_size_; }
  char operator[](size_t i) const { return bytes_[i]; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t full_size_ = 0;
};

class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Takes over `file`; `name` is used in error reports.
  void Attach(std::unique_ptr<InputFile> file, std::string_view name,
              size_t buffer_size = kDefaultTextBufferSize);
  bool is_open() const { return file_ != nullptr; }

  // True when no byte is left, or when reading failed (status() says).
  bool AtEnd() { return !EnsureData(); }

  // Reads the rest of the current line, without its line end, into `line`
  // (replacing its content) and skips the line end.
  void ReadLine(std::string& line);

  // Like ReadLine, but returns a view: into the reader's buffer when the
  // line stands whole in it, otherwise into `scratch`. The view is valid
  // until the next call on this reader.
  std::string_view ReadLineView(std::string& scratch);

  // Delivers the rest of the current line piece by piece, as the buffer
  // holds it: returns true with the next piece, then false once the line
  // end has been skipped.
  bool NextLinePiece(std::string_view* piece);

  // The line end of the next line, "\r\n" or "\n", looked for in what the
  // buffer can hold from the current position on (reading more as needed,
  // nothing consumed); empty when the rest of the file, or of the buffer,
  // holds no line end, or reading failed (status() says).
  std::string_view PeekLineEnd();

  // Closes the file. Returns the first error of the file's life.
  Status Close();

  const Status& status() const { return status_; }
  bool failed() const { return !status_.ok(); }

  // For a look ahead at the lines still buffered: the line that ReadLine
  // has just read, when it stands whole in the buffer and is `size` bytes
  // long, is the `size` bytes before its line end there (before the reader's
  // position, or at the end of a file without a final line end). Its first
  // byte, or nullptr when the buffer does not hold that many bytes of it (it
  // came in pieces, or nothing was read). Only the end is known: that the
  // line is `size` bytes long is the caller's word.
  const char* LineJustRead(size_t size) const {
    size_t end = pos_;
    const char* bytes = buf_.data();
    if (end != 0 && bytes[end - 1] == '\n') {
      --end;
      if (end != 0 && bytes[end - 1] == '\r') --end;
    } else if (end != end_ || !eof_) {
      return nullptr;
    }
    return end >= size ? bytes + end - size : nullptr;
  }
  // The buffer, the offset in it of the next byte to hand out, and the end
  // of the bytes buffered (read, whether handed out or not).
  const char* BufferStart() const { return buf_.data(); }
  size_t position() const { return pos_; }
  const char* BufferedEnd() const { return buf_.data() + end_; }
  // A mark a caller may set at an offset in the buffer, for what it found
  // looking ahead at the bytes buffered: the reader forgets it (sets it to
  // 0) whenever those bytes move or are overwritten (each read into the
  // buffer, each new file), so that it never stands in bytes read since.
  void SetMark(size_t offset) { mark_ = offset; }
  size_t mark() const { return mark_; }

 private:
  bool EnsureData();
  // Moves the unread bytes to the buffer's start and reads once behind
  // them. False at the end of the file or on an error.
  bool ReadMore();

  std::unique_ptr<InputFile> file_;
  std::string name_;
  FileBuffer buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool read_filled_ = false;  // the last read filled the buffer: grow it
  bool line_done_ = false;
  size_t mark_ = 0;
  Status status_;
};

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void Attach(std::unique_ptr<OutputFile> file, std::string_view name,
              size_t buffer_size = kDefaultTextBufferSize);
  bool is_open() const { return file_ != nullptr; }

  void Write(std::string_view bytes) {
    if (bytes.size() <= buf_.size() - used_) {
      bytes.copy(buf_.data() + used_, bytes.size());
      used_ += bytes.size();
    } else {
      WriteSlow(bytes);
    }
  }
  // A line end of one or two bytes (LF, CR LF) goes in with a copy of
  // fixed size: most lines are short, and the copy of a size known only
  // when the program runs costs as much as the line.
  void EndLine() {
    if (line_end_.size() <= 2 && buf_.size() - used_ >= 2) {
      std::memcpy(buf_.data() + used_, end_pair_, 2);  // a byte past a LF is no output
      used_ += line_end_.size();
    } else {
      Write(line_end_);
    }
  }
  // The bytes that end every line from now on (CR LF until told).
  // REQUIRES: `line_end` outlives the writer (a literal).
  void SetLineEnd(std::string_view line_end) {
    line_end_ = line_end;
    end_pair_[0] = line_end.size() > 0 ? line_end[0] : '\0';
    end_pair_[1] = line_end.size() > 1 ? line_end[1] : '\0';
  }
  std::string_view line_end() const { return line_end_; }

  void WriteLine(std::string_view bytes) {
    Write(bytes);
    EndLine();
  }
  // Hands everything buffered to the file and flushes it.
  void Flush();
  // Flushes and closes. Returns the first error of the file's life. The
  // file is kept when no error happened, or, with `keep_after_error`,
  // whatever happened (an error file that tells of a failed run).
  Status Close(bool keep_after_error = false);
  // Closes without keeping the file (OutputFile::Discard).
  void Discard();
  // Bytes handed to Write since Attach.
  uint64_t bytes_written() const { return written_ + used_; }

  const Status& status() const { return status_; }
  bool failed() const { return !status_.ok(); }

 private:
  void WriteSlow(std::string_view bytes);
  void Drain();
  void Fail(const Status& failure);

  std::unique_ptr<OutputFile> file_;
  std::string name_;
  FileBuffer buf_;
  size_t used_ = 0;
  uint64_t written_ = 0;  // bytes drained from buf_
  std::string_view line_end_ = "\r\n";
  char end_pair_[2] = {'\r', '\n'};  // line_end_'s bytes, the missing ones zero
  Status status_;
};

}  // namespace quillox

#endif  // QUILLOX_ENGINE_TEXT_FILE_H_
