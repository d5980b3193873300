#include "assist/page_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace crvl {

void OpenWithDesktop(const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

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
