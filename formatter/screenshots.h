// A picture of each of the formatter's windows, for the documentation and
// for looking at the windows as a user sees them (tools/screenshot-quillox.sh).
#ifndef QUILLOX_FORMATTER_SCREENSHOTS_H_
#define QUILLOX_FORMATTER_SCREENSHOTS_H_

#include <QString>

namespace quillox {

class TMainForm;

// Shows the main window restored, the report window, the busy panel (at
// 40 percent) and the About box in turn and saves each as a PNG in
// `directory` (main.png, report.png, busy.png, about.png). False when a
// picture could not be saved.
bool SaveScreenshots(TMainForm& form, const QString& directory);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_SCREENSHOTS_H_
