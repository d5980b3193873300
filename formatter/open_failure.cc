#include "formatter/open_failure.h"

#include <cerrno>
#include <cstring>

#include "base/file_kind.h"

namespace quillox {

QString OpenFailureReason(const std::string& native_path, int errnum) {
  if (errnum == 0) return {};
  // The file system refuses to read what the run is replacing.
  if (errnum == EBUSY) return QString::fromUtf8("(処理中のファイルそのものです)");
  QString reason = QString::fromLocal8Bit(std::strerror(errnum));
  if (const char* kind = SpecialFileKind(native_path)) {
    reason += QStringLiteral(": ") + QString::fromUtf8(kind);
  }
  return QStringLiteral("(") + reason + QStringLiteral(")");
}

}  // namespace quillox
