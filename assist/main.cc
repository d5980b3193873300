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
#include "assist/formatter_files.h"
#include "assist/formatter_runner.h"
#include "assist/main_form.h"
#include "platform/app_paths.h"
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
  QStringList files;
  for (const std::string& file : line.files) files.append(QFile::decodeName(file.c_str()));
  int status = 0;
  // Before any child runs, so that no signal ends crvl without stopping it.
  // The handler runs from the event loop, once the window exists.
  crvl::FormatterRun early_run;
  crvl::WatchEndSignals([&early_run](int) {
    if (running_form != nullptr) {
      running_form->EndProgram();
    } else {
      early_run.Stop();
      QCoreApplication::exit(0);
    }
  });
  // The formatter starts on the command line's draft at once and runs
  // while the window is built; the window then waits for it.
  if (files.size() == 1) {
    const crvl::FormatterExtensions extensions = crvl::ReadFormatterExtensions(
        executable.parent_path(),
        quillox::LocateSettings(crvl::FormatterProgramPath(executable.parent_path()),
                                "QUILLOX.INI"));
    if (crvl::NeedsFormatting(line.files.front(), extensions)) {
      early_run.Start(QFile::decodeName(QByteArray::fromStdString(
                          crvl::FormatterProgramPath(executable.parent_path()).string())),
                      files.front(), extensions);
    }
  }
  {
    const quillox::SettingsLocation ini = quillox::LocateSettings(executable, "CRVL.INI");
    crvl::TFMain FMain({executable.parent_path(), ini.file, ini.defaults,
                        quillox::LocateSettings(
                            crvl::FormatterProgramPath(executable.parent_path()), "QUILLOX.INI")});
    FMain.AdoptFormatterRun(&early_run);
    running_form = &FMain;
    std::atexit(EndWithoutDisplay);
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
