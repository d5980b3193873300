#include "assist/app_setup.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "assist/about_form.h"

namespace crvl {

void SetUpApplication() {
  EnsureResources();
  QGuiApplication::setApplicationName(QStringLiteral("Corvelle"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/crvl/crvl.png")));
  QGuiApplication::setDesktopFileName(QStringLiteral("crvl"));
  // Qt's own texts (the buttons of the boxes) in the user's language.
  static QTranslator qt_texts;
  if (qt_texts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qt_texts);
  }
}

}  // namespace crvl
