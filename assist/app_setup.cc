#include "assist/app_setup.h"

#include <QGuiApplication>
#include <QIcon>

#include "assist/about_form.h"

namespace crvl {

void SetUpApplication() {
  EnsureResources();
  QGuiApplication::setApplicationName(QStringLiteral("Corvelle"));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/crvl/crvl.png")));
  QGuiApplication::setDesktopFileName(QStringLiteral("crvl"));
}

}  // namespace crvl
