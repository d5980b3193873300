// The engine's text-file layer.
//
// All file access of a run goes through a FileSystem, so tests can swap in
// an in-memory or a failing implementation and reach every error path.
// File names are the engine's own texts (Shift_JIS); an implementation
// converts them to the file system's encoding before opening.
//
// TextReader reads lines ending in CR LF or LF (a CR not followed by LF is
// an ordinary byte; a last line without an end is a line). TextWriter writes
// what it is given and ends lines with CR LF. Both are buffered; the first
// error is kept and later operations do nothing, so a caller checks once per
// line or at the end.
#ifndef QUILLOX_ENGINE_TEXT_FILE_H_
#define QUILLOX_ENGINE_TEXT_FILE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace quillox {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `n` bytes into `buf`. Returns the number read, 0 at the end
  // of the file, or -1 with *errnum set.
  virtual long Read(char* buf, size_t n, int* errnum) = 0;
  // Returns 0 or an errno value.
  virtual int Close() = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all `n` bytes. Returns 0 or an errno value.
  virtual int Write(const char* data, size_t n) = 0;
  // Hands what was written to the system. Returns 0 or an errno value.
  virtual int Flush() = 0;
  // Returns 0 or an errno value.
  virtual int Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file. On failure returns null and sets *errnum.
  virtual std::unique_ptr<InputFile> OpenForRead(std::string_view name, int* errnum) = 0;
  // Creates the file, or empties an existing one.
  virtual std::unique_ptr<OutputFile> OpenForWrite(std::string_view name, int* errnum) = 0;
  // Removes the file when it is a file of 0 bytes; every failure is ignored.
  virtual void DeleteIfEmpty(std::string_view name) = 0;
};

// Names used as they are, through the C library alone; a directory is
// refused for reading. The programs use the platform's file system, which
// also converts names to the file system's encoding and keeps a run from
// reading its own output.
class StdFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForRead(std::string_view name, int* errnum) override;
  std::unique_ptr<OutputFile> OpenForWrite(std::string_view name, int* errnum) override;
  void DeleteIfEmpty(std::string_view name) override;
};

// Takes over a C stream opened for the file (Close closes it).
std::unique_ptr<InputFile> AdoptInputStream(std::FILE* stream);
std::unique_ptr<OutputFile> AdoptOutputStream(std::FILE* stream);
// Wraps an already open C stream (standard input or output); Close does not
// close the stream.
std::unique_ptr<InputFile> InputFromStream(std::FILE* stream);
std::unique_ptr<OutputFile> OutputToStream(std::FILE* stream);
// Accepts and forgets everything.
std::unique_ptr<OutputFile> NullOutput();

constexpr size_t kDefaultTextBufferSize = 1024 * 1024;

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

  // Closes the file. Returns the first error of the file's life.
  Status Close();

  const Status& status() const { return status_; }
  bool failed() const { return !status_.ok(); }

 private:
  bool EnsureData();

  std::unique_ptr<InputFile> file_;
  std::string name_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool line_done_ = false;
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
  void EndLine() { Write("\r\n"); }
  void WriteLine(std::string_view bytes) {
    Write(bytes);
    EndLine();
  }
  // Hands everything buffered to the file and flushes it.
  void Flush();
  // Flushes and closes. Returns the first error of the file's life.
  Status Close();

  const Status& status() const { return status_; }
  bool failed() const { return !status_.ok(); }

 private:
  void WriteSlow(std::string_view bytes);
  void Drain();
  void Fail(int errnum);

  std::unique_ptr<OutputFile> file_;
  std::string name_;
  std::vector<char> buf_;
  size_t used_ = 0;
  Status status_;
};

}  // namespace quillox

#endif  // QUILLOX_ENGINE_TEXT_FILE_H_
