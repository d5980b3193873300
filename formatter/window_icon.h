// The program's icon, read from its file when a window first needs it.
#ifndef QUILLOX_FORMATTER_WINDOW_ICON_H_
#define QUILLOX_FORMATTER_WINDOW_ICON_H_

#include <QIcon>
#include <QString>

namespace quillox {

// An icon of the picture in `file` (a path or a Qt resource) that reads
// the file only when the icon is first drawn, measured or asked for its
// sizes. Reading a picture sets up Qt's image readers, which a run that
// ends the program without showing a window never needs.
QIcon IconReadOnFirstUse(const QString& file);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_WINDOW_ICON_H_
