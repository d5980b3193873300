#include "formatter/app.h"

#include <QApplication>
#include <QIcon>
#include <string>
#include <vector>

#include "formatter/main_form.h"
#include "formatter/message_boxes.h"
#include "formatter/open_dialog.h"
#include "formatter/screenshots.h"
#include "formatter/sound.h"
#include "platform/executable_path.h"

namespace quillox {

int RunFormatter(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quillox"));
  QGuiApplication::setDesktopFileName(QStringLiteral("quillox"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quillox/quillox.png")));

  // QApplication has taken out its own options; what is left after the
  // program name is the formatter's command line, as the file system's
  // bytes.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  QtMessageBoxes boxes;
  QtOpenDialog open_dialog;
  DeviceSound sound;
  TMainForm form(boxes, open_dialog, sound);
  form.FormCreate(ExecutablePath(argc > 0 ? argv[0] : nullptr), arguments);
  if (form.endAfterRun()) return 0;
  form.CreateAboutForm();
  // tools/screenshot-quillox.sh: pictures of the windows instead of a session.
  const QString screenshots = qEnvironmentVariable("QUILLOX_SCREENSHOTS");
  if (!screenshots.isEmpty()) return SaveScreenshots(form, screenshots) ? 0 : 1;
  form.show();
  QApplication::exec();
  return 0;
}

}  // namespace quillox
