// The font of the assist's windows: a Japanese proportional gothic at 12
// pixels, the desktop's Japanese font where the Windows one is missing.
#ifndef QUILLOX_ASSIST_UI_FONT_H_
#define QUILLOX_ASSIST_UI_FONT_H_

#include <QFont>
#include <QStringList>

namespace crvl {

inline QFont AssistFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic")});
  font.setPixelSize(12);
  return font;
}

}  // namespace crvl

#endif  // QUILLOX_ASSIST_UI_FONT_H_
