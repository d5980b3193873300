#include "formatter/window_font.h"

#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace quillox {

namespace {

QFont WindowFont() {
  static const QFont font = [] {
    QFont f;
    const QStringList installed = QFontDatabase::families();
    for (const char* face : {"Noto Sans CJK JP", "Noto Sans JP", "IPAGothic", "IPAPGothic",
                             "IPAexGothic", "VL Gothic", "TakaoGothic", "Source Han Sans JP"}) {
      if (installed.contains(QString::fromLatin1(face))) {
        f.setFamily(QString::fromLatin1(face));
        break;
      }
    }
    f.setPixelSize(13);
    return f;
  }();
  return font;
}

}  // namespace

void ApplyWindowFont(QWidget* window) { window->setFont(WindowFont()); }

}  // namespace quillox
