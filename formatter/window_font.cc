#include "formatter/window_font.h"

#include <QFont>
#include <QWidget>

namespace quillox {

namespace {

QFont WindowFont() {
  static const QFont font = [] {
    QFont f;
    // The first of these that is installed, chosen when a text is first
    // drawn or measured: asking the font database for its families here
    // would load every font of the system at start-up.
    f.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                   QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("IPAexGothic"), QStringLiteral("VL Gothic"),
                   QStringLiteral("TakaoGothic"), QStringLiteral("Source Han Sans JP")});
    f.setPixelSize(13);
    return f;
  }();
  return font;
}

}  // namespace

void ApplyWindowFont(QWidget* window) { window->setFont(WindowFont()); }

}  // namespace quillox
