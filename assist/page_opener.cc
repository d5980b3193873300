#include "assist/page_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace crvl {

void OpenWithDesktop(const QString& file) {
  const QUrl url = QUrl::fromLocalFile(file);
  if (QDesktopServices::openUrl(url)) return;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // A platform without desktop services (offscreen, a bare X server):
  // the desktop's opener itself.
  QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
#endif
}

QStringList BrowserCommandLine(const QString& command, const QString& file) {
  QStringList words = QProcess::splitCommand(command);
  if (words.isEmpty()) return words;
  words.append(file);
  return words;
}

bool StartBrowserCommand(const QString& command, const QString& file) {
  QStringList words = BrowserCommandLine(command, file);
  if (words.isEmpty()) return false;
  const QString program = words.takeFirst();
  QProcess::startDetached(program, words);
  return true;
}

}  // namespace crvl
