/*
 * Builds the texts about saving the settings file: the refusal before a save, the reason after a
 * failed write, and the account of a line that cannot change its encoding. The functions keep no
 * state and show nothing themselves; they return strings for the caller to show. The fixed texts
 * are UTF-8, while paths, system messages and the file's own lines each need their own conversion.
 */
#include "formatter/ini_save_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/utf8.h"
#include "formatter/window_text.h"
#include "formatter/window_texts.h"

namespace quillox {

namespace {

const char* JapaneseReason(int errnum) {
  switch (errnum) {
    case EACCES:
    case EPERM:
      return "書き込む権限がありません";
    case EROFS:
      return "読み取り専用のファイルシステムです";
    case ENOSPC:
      return "ディスクの空きがありません";
    case EDQUOT:
      return "ディスクの使用量の上限に達しました";
    case EFBIG:
      return "ファイルの大きさの上限を超えます";
    case ENOENT:
      return "ディレクトリがありません";
    case EISDIR:
      return "同じ名前のディレクトリがあります";
    case ENAMETOOLONG:
      return "名前が長すぎます";
    case EIO:
      return "入出力エラーです";
    // Any other errno gets a general reason; the system's text that SaveFailureDetail adds still
    // tells such errors apart.
    default:
      return "書き込みに失敗しました";
  }
}

}  // namespace

std::optional<QString> IniSaveRefusal(const std::filesystem::path& ini) {
  struct stat st;
  // A file that is missing, cannot be examined or is not a regular file is not refused here; the
  // save goes ahead.
  if (::stat(ini.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Only the mode bits count, not who runs the program: 0444 has none of the bits in 0222 and is
  // refused, 0644 has 0200 and passes.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0) return std::nullopt;
  return QString::fromUtf8(texts::kIniReadOnly) + QLatin1Char('\n') + FromNative(ini.native());
}

QString SaveFailureDetail(int errnum) {
  // strerror answers in the locale's encoding, unlike the UTF-8 reason before it.
  return QString::fromUtf8(JapaneseReason(errnum)) + QStringLiteral(" (") +
         QString::fromLocal8Bit(std::strerror(errnum)) + QLatin1Char(')');
}

namespace {

QString EncodingName(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift_JIS");
}

}  // namespace

QString UnconvertedLineText(const ProfileFile::UnconvertedLine& line, TextEncoding from,
                            TextEncoding to, const std::filesystem::path& ini) {
  const bool utf8 = from == TextEncoding::kUtf8;
  const QString number = QString::number(line.number);
  // Section and key are still in the file's present encoding, so `from` decides how they are
  // decoded. A line without a key is named by its number alone.
  const QString where = line.key.empty() ? QString::fromUtf8(texts::kIniLine).arg(number)
                                         : QString::fromUtf8(texts::kIniKeyLine)
                                               .arg(FromJobText(utf8, line.section),
                                                    FromJobText(utf8, line.key), number);
  // A UTF-8 line fails for a character code page 932 lacks, unless its
  // bytes are no UTF-8 at all; a Shift_JIS line only for its bytes.
  const QString what = utf8 && IsValidUtf8(line.text)
                           ? QString::fromUtf8(texts::kIniLineNotSjis) +
                                 CharactersOutsideCp932(FromJobText(true, line.text))
                           : QString::fromUtf8(texts::kIniLineNotText).arg(EncodingName(from));
  // The opening names the encoding asked for, the closing hint the one the file is in.
  return QString::fromUtf8(texts::kIniNotRewritten).arg(EncodingName(to)) + QLatin1Char('\n') +
         FromNative(ini.native()) + QLatin1Char('\n') + where + QStringLiteral("：") + what +
         QLatin1Char('\n') + QString::fromUtf8(texts::kIniRewriteHint).arg(EncodingName(from));
}

}  // namespace quillox
