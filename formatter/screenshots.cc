/*
 * Puts each window on the screen in turn, gives it time to paint and grabs it into a PNG. The
 * windows belong to the main form, and the report, busy panel and About box are put away again
 * after their picture.
 */
#include "formatter/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>

#include "formatter/about_form.h"
#include "formatter/main_form.h"
#include "formatter/report_form.h"
#include "formatter/splash.h"

namespace quillox {

namespace {

// Lets the window system map and paint what was just shown.
void Settle() {
  // Events are handled for at least 300 ms, with short sleeps so that the wait does not spin.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

bool Save(QWidget& window, const QString& file) {
  window.show();
  window.raise();
  Settle();
  return window.grab().save(file, "PNG");
}

}  // namespace

bool SaveScreenshots(TMainForm& form, const QString& directory) {
  QDir().mkpath(directory);
  const QDir dir(directory);
  form.setWindowState(Qt::WindowNoState);
  bool ok = Save(form, dir.filePath("main.png"));
  // Save stands before && so that an earlier failure does not skip this picture.
  ok = Save(*form.Eform(), dir.filePath("report.png")) && ok;
  form.Eform()->hide();
  form.SplashF()->BeginRun(100);
  form.SplashF()->SetProgress(40);
  form.SplashF()->Tick();
  ok = Save(*form.SplashF(), dir.filePath("busy.png")) && ok;
  form.SplashF()->EndRun();
  form.CreateAboutForm();
  ok = Save(*form.AboutForm(), dir.filePath("about.png")) && ok;
  form.AboutForm()->hide();
  return ok;
}

}  // namespace quillox
