// Pictures of the assist's three windows, for looking at them as a user
// sees them: the main window after a mail has been processed, the settings
// dialog and the About box. tools/screenshot-crvl.sh runs it under a
// virtual X display.
// Usage: crvl_screenshots PROGRAM_DIR MAIL_FILE OUT_DIR
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "assist/about_form.h"
#include "assist/crvl_settings.h"
#include "assist/main_form.h"
#include "assist/setting_form.h"

namespace {

bool Save(QWidget* window, const QString& file) {
  window->show();
  window->raise();
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
  }
  const bool ok = window->grab().save(file);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: crvl_screenshots PROGRAM_DIR MAIL_FILE OUT_DIR\n");
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("Corvelle"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/crvl/crvl.png")));
  const std::filesystem::path dir =
      QFile::encodeName(QString::fromLocal8Bit(argv[1])).toStdString();
  const QString mail = QString::fromLocal8Bit(argv[2]);
  const QDir out(QString::fromLocal8Bit(argv[3]));

  crvl::TFMain FMain({dir, dir / "CRVL.INI"});
  FMain.FormCreate({mail});
  bool ok = Save(&FMain, out.filePath(QStringLiteral("crvl-main.png")));
  FMain.FSetting->show();
  ok = Save(FMain.FSetting, out.filePath(QStringLiteral("crvl-settings.png"))) && ok;
  FMain.FSetting->hide();
  ok = Save(FMain.FAbout, out.filePath(QStringLiteral("crvl-about.png"))) && ok;
  FMain.FAbout->hide();
  FMain.close();
  return ok ? 0 : 1;
}
