// Corvelle (crvl), the mail assist: at most one argument, a mail file.
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "assist/app_setup.h"
#include "assist/clipboard_keeper.h"
#include "assist/command_line.h"
#include "assist/crvl_settings.h"
#include "assist/end_signals.h"
#include "assist/main_form.h"
#include "platform/executable_path.h"

namespace {

crvl::TFMain* running_form = nullptr;

// Qt ends the process with exit() when the X connection breaks: the
// settings are saved and the formatter stopped from here.
void EndWithoutDisplay() {
  if (running_form != nullptr) running_form->EndWithoutDisplay();
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const crvl::CommandLine line = crvl::ParseCommandLine(args);
  switch (line.action) {
    case crvl::CommandLine::Action::kHelp:
      std::cout << crvl::UsageText();
      return 0;
    case crvl::CommandLine::Action::kVersion:
      std::cout << crvl::VersionText();
      return 0;
    case crvl::CommandLine::Action::kBadOption:
      std::cerr << line.error << "\n";
      return crvl::kBadOptionStatus;
    case crvl::CommandLine::Action::kHoldClipboard: {
      // No window: only the clipboard.
      int qt_argc = 1;
      QGuiApplication holder(qt_argc, argv);
      return crvl::HoldClipboard();
    }
    case crvl::CommandLine::Action::kRun:
      break;
  }

  // Qt sees the program name only, so that no file name is taken for one
  // of its options (a mail named -reverse stays a mail).
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  crvl::SetUpApplication();

  const std::filesystem::path executable = quillox::ExecutablePath(argv[0]);
  int status = 0;
  {
    crvl::TFMain FMain({executable.parent_path(), crvl::ProgramIniPath(executable)});
    running_form = &FMain;
    std::atexit(EndWithoutDisplay);
    crvl::WatchEndSignals([&FMain](int) { FMain.EndProgram(); });
    QStringList files;
    for (const std::string& file : line.files) files.append(QFile::decodeName(file.c_str()));
    FMain.FormCreate(files);
    // A signal during the command line's file has ended crvl already.
    if (!FMain.Ended()) {
      FMain.show();
      status = QApplication::exec();
    }
    running_form = nullptr;
  }
  // The body stays pasteable after the end (clipboard_keeper.h).
  crvl::HandClipboardOn(executable);
  return status;
}
