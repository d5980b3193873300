// Pictures of the assist's three windows, for looking at them as a user
// sees them: the main window after a mail has been processed, the settings
// dialog and the About box. tools/screenshot-crvl.sh runs it under a
// virtual X display.
// With a fourth directory, whose formatter never ends, also the window
// while it waits, the question that closing it asks, and the window after
// the formatting was stopped.
// Usage: crvl_screenshots PROGRAM_DIR MAIL_FILE OUT_DIR [STUCK_DIR]
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "assist/about_form.h"
#include "assist/app_setup.h"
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

// The window while a formatter that never ends runs, the question of its
// close, and the window once the formatting was stopped.
bool SaveTheWait(const char* stuck_dir, const QString& mail, const QDir& out) {
  const std::filesystem::path dir =
      QFile::encodeName(QString::fromLocal8Bit(stuck_dir)).toStdString();
  crvl::TFMain form({dir, dir / "CRVL.INI"});
  form.FormCreate({});
  form.show();
  bool ok = true;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      poll.stop();
      ok = Save(box, out.filePath(QStringLiteral("crvl-stop-question.png"))) && ok;
      box->button(QMessageBox::Yes)->click();
    }
  });
  QTimer::singleShot(1000, [&] {
    ok = Save(&form, out.filePath(QStringLiteral("crvl-busy.png"))) && ok;
    poll.start(50);
    form.close();  // asks whether to stop
  });
  const QString draft = QString::fromStdString((dir / "stuck.mpp").string());
  QFile::copy(mail, draft);
  form.ProcessMailFile(draft);
  ok = Save(&form, out.filePath(QStringLiteral("crvl-stopped.png"))) && ok;
  form.close();
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: crvl_screenshots PROGRAM_DIR MAIL_FILE OUT_DIR [STUCK_DIR]\n");
    return 2;
  }
  crvl::SetUpApplication();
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
  if (argc == 5) ok = SaveTheWait(argv[4], mail, out) && ok;
  return ok ? 0 : 1;
}
