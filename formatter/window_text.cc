#include "formatter/window_text.h"

#include <QFile>

#include "base/sjis_codec.h"

namespace quillox {

QString FromSjis(std::string_view sjis) {
  if (const auto utf8 = SjisToUtf8(sjis)) return QString::fromStdString(*utf8);
  return QString::fromStdString(SjisToDisplay("UTF-8", sjis));
}

std::optional<std::string> ToSjis(const QString& text) {
  // toUtf8 would turn a lone surrogate into U+FFFD, which code page 932 has
  // no place for, so such text is refused below as well.
  return Utf8ToSjis(text.toStdString());
}

QString FromJobText(bool utf8, std::string_view bytes) {
  if (!utf8) return FromSjis(bytes);
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<std::string> ToJobText(bool utf8, const QString& text) {
  if (!utf8) return ToSjis(text);
  const QByteArray bytes = text.toUtf8();
  // A lone surrogate has no UTF-8 form (toUtf8 would put U+FFFD for it).
  if (QString::fromUtf8(bytes) != text) return std::nullopt;
  return bytes.toStdString();
}

QString CharactersOutsideCp932(const QString& text) {
  QString refused;
  for (const char32_t c : text.toUcs4()) {
    const QString one = QString::fromUcs4(&c, 1);
    if (!Utf8ToSjis(one.toStdString()) && !refused.contains(one)) refused += one;
  }
  return refused;
}

std::string NativeBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromNative(std::string_view native) {
  return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

}  // namespace quillox
