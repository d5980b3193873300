#include "formatter/app.h"

#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formatter/command_line.h"
#include "formatter/display_check.h"
#include "formatter/main_form.h"
#include "formatter/message_boxes.h"
#include "formatter/open_dialog.h"
#include "formatter/qt_translations.h"
#include "formatter/screenshots.h"
#include "formatter/lazy_sound.h"
#include "formatter/window_icon.h"
#include "platform/executable_path.h"
#include "platform/pending_files.h"

namespace quillox {

namespace {

// The failure status of a run that did not finish, as quillox-cli has it.
constexpr int kRunFailed = 2;

std::string OptionValue(const std::vector<std::string>& qt_options, const char* name) {
  for (size_t i = 0; i + 1 < qt_options.size(); ++i) {
    if (qt_options[i] == name) return qt_options[i + 1];
  }
  return {};
}

// Without a display the job is quillox-cli's: the same settings file, the
// same files written, messages on standard error. Returns only on failure.
int RunWithoutDisplay(const std::filesystem::path& executable,
                      const std::vector<std::string>& files) {
  const std::string cli = (executable.parent_path() / "quillox-cli").string();
  if (files.size() == 1) {
    const char* argv[] = {"quillox-cli", "--", files.front().c_str(), nullptr};
    ::execv(cli.c_str(), const_cast<char* const*>(argv));
  }
  std::fputs(
      "quillox: 画面 (ディスプレイ) に接続できないため、ウィンドウを開けません。"
      "quillox-cli FILE で同じ整形ができます。\n",
      stderr);
  return kRunFailed;
}

// The end of a program that the command-line job ended: the job's files
// are written and closed. The process ends here without taking Qt down,
// whose font database, never set up by a job that showed nothing, would
// first load the whole font configuration only to free it.
[[noreturn]] void EndAfterCommandLineJob() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

int RunFormatter(int argc, char** argv) {
  FormatterCommandLine line;
  if (const auto done = ParseFormatterCommandLine(argc, argv, &line, stdout, stderr)) return *done;
  const std::filesystem::path executable = ExecutablePath(argc > 0 ? argv[0] : nullptr);

  // Past a file-size limit a write fails with EFBIG and the run reports it
  // like a full disk, instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // A termination signal during a run removes the run's temporary files.
  RemovePendingFilesOnTermination("quillox", kRunFailed, OnTermination::kFailWhileWriting);

  std::string platform = OptionValue(line.qt_options, "-platform");
  if (platform.empty() && std::getenv("QT_QPA_PLATFORM") != nullptr) {
    platform = std::getenv("QT_QPA_PLATFORM");
  }
  if (!DisplayAvailable(platform, OptionValue(line.qt_options, "-display"))) {
    return RunWithoutDisplay(executable, line.files);
  }

  // QApplication sees the program name and Qt's own options only.
  std::vector<std::string> qt_arguments{argc > 0 ? argv[0] : "quillox"};
  qt_arguments.insert(qt_arguments.end(), line.qt_options.begin(), line.qt_options.end());
  std::vector<char*> qt_argv;
  for (std::string& a : qt_arguments) qt_argv.push_back(a.data());
  qt_argv.push_back(nullptr);
  int qt_argc = static_cast<int>(qt_arguments.size());

  QApplication app(qt_argc, qt_argv.data());
  QApplication::setApplicationName(QStringLiteral("quillox"));
  QGuiApplication::setDesktopFileName(QStringLiteral("quillox"));
  QApplication::setWindowIcon(IconReadOnFirstUse(QStringLiteral(":/quillox/quillox.png")));
  InstallQtTranslations();

  QtMessageBoxes boxes;
  QtOpenDialog open_dialog;
  // The sound's module: ../lib/quillox from the program in the build tree,
  // the library directory's quillox/ in an install.
  const QString program_dir = QString::fromLocal8Bit(executable.parent_path().c_str());
  LazySound sound({program_dir + QStringLiteral("/../lib/quillox"),
                   program_dir + QStringLiteral("/" QUILLOX_SOUND_MODULE_FROM_BIN)});
  TMainForm form(boxes, open_dialog, sound);
  form.FormCreate(executable, line.files);
  if (form.endAfterRun()) EndAfterCommandLineJob();
  form.CreateAboutForm();
  // tools/screenshot-quillox.sh: pictures of the windows instead of a session.
  const QString screenshots = qEnvironmentVariable("QUILLOX_SCREENSHOTS");
  if (!screenshots.isEmpty()) return SaveScreenshots(form, screenshots) ? 0 : 1;
  form.show();
  QApplication::exec();
  return 0;
}

}  // namespace quillox
