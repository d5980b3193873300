// Why a run's file could not be opened, for the warning box: the system's
// reason, as quillox-cli gives it, and for a file that is neither a regular
// file nor a directory (a named pipe, a device, a socket), what it is.
#ifndef QUILLOX_FORMATTER_OPEN_FAILURE_H_
#define QUILLOX_FORMATTER_OPEN_FAILURE_H_

#include <QString>
#include <string>

namespace quillox {

// "(Permission denied)", "(No such file or directory)", "(Is a directory)",
// "(No such device: 名前付きパイプ (FIFO) です)"; empty without a reason.
// `native_path` is the file as the file system names it.
QString OpenFailureReason(const std::string& native_path, int errnum);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_OPEN_FAILURE_H_
