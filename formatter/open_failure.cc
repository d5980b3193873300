#include "formatter/open_failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quillox {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "名前付きパイプ (FIFO) です";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "デバイスファイルです";
  if (S_ISSOCK(mode)) return "ソケットです";
  return nullptr;
}

}  // namespace

QString OpenFailureReason(const std::string& native_path, int errnum) {
  if (errnum == 0) return {};
  // The file system refuses to read what the run is replacing.
  if (errnum == EBUSY) return QString::fromUtf8("(処理中のファイルそのものです)");
  QString reason = QString::fromLocal8Bit(std::strerror(errnum));
  struct stat st;
  if (::stat(native_path.c_str(), &st) == 0) {
    if (const char* kind = KindOf(st.st_mode)) {
      reason += QStringLiteral(": ") + QString::fromUtf8(kind);
    }
  }
  return QStringLiteral("(") + reason + QStringLiteral(")");
}

}  // namespace quillox
