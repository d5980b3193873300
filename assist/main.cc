// Corvelle (crvl), the mail assist: at most one argument, a mail file.
#include <QApplication>
#include <QIcon>

#include "assist/main_form.h"
#include "core/quillox_ini.h"
#include "platform/executable_path.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvelle"));
  QApplication::setApplicationDisplayName(QStringLiteral("Corvelle"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/crvl/crvl.png")));
  QApplication::setDesktopFileName(QStringLiteral("crvl"));

  const std::filesystem::path executable = quillox::ExecutablePath(argv[0]);
  crvl::TFMain FMain({executable.parent_path(), quillox::IniPathFor(executable)});
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  FMain.FormCreate(arguments);
  FMain.show();
  return QApplication::exec();
}
