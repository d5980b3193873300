// Opening the mail page and the help page, never through a shell.
#ifndef QUILLOX_ASSIST_PAGE_OPENER_H_
#define QUILLOX_ASSIST_PAGE_OPENER_H_

#include <QString>
#include <QStringList>

namespace crvl {

// Why a program could not be started: the program as named and the
// system's reason. Empty `program` and `reason`: it started.
struct StartFailure {
  QString program;
  QString reason;
  bool failed() const { return !reason.isEmpty(); }
};

// The status-bar text of a browser that could not be started.
QString BrowserFailureMessage(const StartFailure& failure);

// Opens `file` with the desktop's program for its type (xdg-open on Linux).
StartFailure OpenWithDesktop(const QString& file);

// The program and arguments that StartBrowserCommand starts: `command`
// split into words as a shell would split it (quotes group words), then
// `file` as one more argument. Empty when `command` holds no word.
QStringList BrowserCommandLine(const QString& command, const QString& file);

// Starts BrowserCommandLine(command, file) detached, without waiting for
// it. A command that holds no word is a failure; so is a program that
// cannot be found or executed.
StartFailure StartBrowserCommand(const QString& command, const QString& file);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_PAGE_OPENER_H_
