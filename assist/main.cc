// Corvelle (crvl), the mail assist: at most one argument, a mail file.
#include <QApplication>
#include <QIcon>

#include "assist/crvl_settings.h"
#include "assist/main_form.h"
#include "platform/app_paths.h"
#include "platform/executable_path.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvelle"));
  QApplication::setApplicationDisplayName(QStringLiteral("Corvelle"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/crvl/crvl.png")));
  QApplication::setDesktopFileName(QStringLiteral("crvl"));

  const std::filesystem::path executable = quillox::ExecutablePath(argv[0]);
  const quillox::SettingsLocation ini = quillox::LocateSettings(executable, "CRVL.INI");
  crvl::TFMain FMain({executable.parent_path(), ini.file, ini.defaults,
                      quillox::LocateSettings(crvl::FormatterProgramPath(executable.parent_path()),
                                              "QUILLOX.INI")});
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  FMain.FormCreate(arguments);
  FMain.show();
  return QApplication::exec();
}
