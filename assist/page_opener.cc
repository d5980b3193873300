/*
 * Starts a browser or the desktop's opener for a local file and reports a failure as a program
 * name plus a reason. A configured command is split into words first, then run detached; the
 * desktop route tries Qt's services before it starts xdg-open.
 */
#include "assist/page_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace crvl {

namespace {

// Starts `program` detached; the failure names it and says why.
StartFailure StartDetached(const QString& program, const QStringList& arguments) {
  if (program.isEmpty()) return {program, QStringLiteral("プログラム名が空です")};
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // The detached program reads end of file instead of sharing this program's standard input.
  process.setStandardInputFile(QProcess::nullDevice());
  if (process.startDetached()) return {};
  QString reason = process.errorString();
  // failed() looks at the reason alone, so an empty one would pass for a successful start.
  if (reason.isEmpty()) reason = QStringLiteral("起動できません");
  return {program, reason};
}

}  // namespace

QString BrowserFailureMessage(const StartFailure& failure) {
  return QStringLiteral("ブラウザを起動できませんでした: %1: %2")
      .arg(failure.program, failure.reason);
}

StartFailure OpenWithDesktop(const QString& file) {
  const QUrl url = QUrl::fromLocalFile(file);
  if (QDesktopServices::openUrl(url)) return {};
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // A platform without desktop services (offscreen, a bare X server):
  // the desktop's opener itself.
  return StartDetached(QStringLiteral("xdg-open"), {url.toString()});
#else
  return {QStringLiteral("(desktop)"), QStringLiteral("開けません")};
#endif
}

QStringList BrowserCommandLine(const QString& command, const QString& file) {
  QStringList words = QProcess::splitCommand(command);
  if (words.isEmpty()) return words;
  // Appended after the split, so a path with spaces stays one argument.
  words.append(file);
  return words;
}

StartFailure StartBrowserCommand(const QString& command, const QString& file) {
  QStringList words = BrowserCommandLine(command, file);
  if (words.isEmpty()) return {command, QStringLiteral("コマンドが空です")};
  const QString program = words.takeFirst();
  return StartDetached(program, words);
}

}  // namespace crvl
