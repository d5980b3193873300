// The outcome of a run or a file operation: ok, a file that could not be
// opened (the open operation has already warned the user), or an input or
// output error that ended the run. Errors are values; nothing in the engine
// throws across its surface.
#ifndef QUILLOX_BASE_STATUS_H_
#define QUILLOX_BASE_STATUS_H_

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillox {

class Status {
 public:
  enum class Code { kOk, kOpenFailed, kIoError };

  Status() = default;
  // `errnum` is the system's reason, when one is known.
  static Status OpenFailed(std::string_view file, int errnum = 0) {
    return Status(Code::kOpenFailed, file, errnum);
  }
  // `errnum` is the system's error number (errno) of the failed operation.
  static Status IoError(std::string_view file, int errnum) {
    return Status(Code::kIoError, file, errnum);
  }
  // The memory ran out while line `line` of `file` was read or formatted
  // (a gigantic line): an IoError with ENOMEM that names the line.
  static Status NoMemory(std::string_view file, int32_t line) {
    Status status(Code::kIoError, file, ENOMEM);
    status.line_ = line;
    return status;
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  // The engine's name of the file concerned: Shift_JIS text, as the run
  // built it (the caller converts it for display).
  const std::string& file() const { return file_; }
  int errnum() const { return errnum_; }
  // The input line concerned, or 0 when the error is not about one line.
  int32_t line() const { return line_; }
  // The system's description of errnum(), in the language and encoding of
  // the current locale. Safe to call from any thread.
  std::string Description() const;

 private:
  Status(Code code, std::string_view file, int errnum)
      : code_(code), file_(file), errnum_(errnum) {}

  Code code_ = Code::kOk;
  std::string file_;
  int errnum_ = 0;
  int32_t line_ = 0;
};

}  // namespace quillox

#endif  // QUILLOX_BASE_STATUS_H_
