// Opening the mail page and the help page, never through a shell.
#ifndef QUILLOX_ASSIST_PAGE_OPENER_H_
#define QUILLOX_ASSIST_PAGE_OPENER_H_

#include <QString>
#include <QStringList>

namespace crvl {

// Opens `file` with the desktop's program for its type (xdg-open on Linux).
// The outcome is not reported.
void OpenWithDesktop(const QString& file);

// The program and arguments that StartBrowserCommand starts: `command`
// split into words as a shell would split it (quotes group words), then
// `file` as one more argument. Empty when `command` holds no word.
QStringList BrowserCommandLine(const QString& command, const QString& file);

// Starts BrowserCommandLine(command, file) detached, without waiting and
// without looking at the outcome. False when there is nothing to start.
bool StartBrowserCommand(const QString& command, const QString& file);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_PAGE_OPENER_H_
