#include "assist/formatter_runner.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <optional>
#include <system_error>

namespace crvl {

namespace {

namespace fs = std::filesystem;

// What tells one version of a file from another.
struct FileStamp {
  fs::file_time_type modified;
  std::uintmax_t size;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  FileStamp stamp{fs::last_write_time(file, ec), 0};
  if (ec) return std::nullopt;
  stamp.size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  return stamp;
}

bool Exists(const fs::path& file) {
  std::error_code ec;
  return fs::exists(file, ec);
}

fs::path NativePath(const std::string& path) { return fs::path(path); }

}  // namespace

QString FormatterOutcomeMessage(FormatterOutcome outcome) {
  switch (outcome) {
    case FormatterOutcome::kDone:
      return QString();
    case FormatterOutcome::kCannotStart:
      return QStringLiteral("整形プログラムが起動できませんでした");
    case FormatterOutcome::kNoOutput:
      return QStringLiteral("出力ファイルが作成されませんでした");
    case FormatterOutcome::kErrorFile:
      return QStringLiteral("エラーファイルが作成されています");
    case FormatterOutcome::kStopped:
      return QStringLiteral("整形を中止しました。下書きは整形されていません");
  }
  return QString();
}

struct FormatterRun::Stamp {
  std::optional<FileStamp> stamp;
};

FormatterRun::FormatterRun() = default;
FormatterRun::~FormatterRun() = default;

FormatterOutcome FormatterRun::Run(const QString& program, QString& path,
                                   const FormatterExtensions& extensions) {
  if (!Start(program, path, extensions)) return FormatterOutcome::kCannotStart;
  return Wait(path);
}

bool FormatterRun::Start(const QString& program, const QString& path,
                         const FormatterExtensions& extensions) {
  const std::string input = QFile::encodeName(path).toStdString();
  // The files as the formatter names them; none when it would refuse the
  // job (it still runs, to say why).
  const std::optional<quillox::JobFiles> files = FormatterFilesOf(input, extensions);
  out_ = files ? files->output : std::string();
  err_ = files ? files->error : std::string();
  out_before_ = std::make_unique<Stamp>(Stamp{StampOf(NativePath(out_))});
  path_ = path;
  stop_asked_ = false;
  process_ = std::make_unique<QProcess>();
  process_->setProgram(program);
  process_->setArguments({path});
  process_->setStandardInputFile(QProcess::nullDevice());
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  process_->start();
  if (!process_->waitForStarted(-1)) {
    process_.reset();
    path_.clear();
    return false;
  }
  pid_ = process_->processId();
  return true;
}

bool FormatterRun::Running() const {
  return process_ != nullptr && process_->state() != QProcess::NotRunning;
}

FormatterOutcome FormatterRun::Wait(QString& path) {
  if (process_ == nullptr) return FormatterOutcome::kCannotStart;
  QProcess& process = *process_;
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart || e == QProcess::Crashed) loop.quit();
  });
  // The state changes only while events are handled, so an end that has
  // not been seen yet is seen by the loop.
  if (process.state() != QProcess::NotRunning) loop.exec();
  // An end of the application leaves the loop early: the run ends with it.
  if (process.state() != QProcess::NotRunning) {
    stop_asked_ = true;
    process.terminate();
    if (!process.waitForFinished(3000)) {
      process.kill();
      process.waitForFinished(-1);
    }
  }
  process_.reset();
  path_.clear();
  pid_ = 0;
  if (stop_asked_) return FormatterOutcome::kStopped;

  const std::optional<FileStamp> out_after = StampOf(NativePath(out_));
  if (!out_after || out_after == out_before_->stamp) return FormatterOutcome::kNoOutput;
  if (Exists(NativePath(err_))) return FormatterOutcome::kErrorFile;
  path = QFile::decodeName(QByteArray::fromStdString(out_));
  return FormatterOutcome::kDone;
}

}  // namespace crvl

namespace crvl {

void FormatterRun::Stop() {
  if (!Running() || stop_asked_) return;
  stop_asked_ = true;
  process_->terminate();
  QProcess* process = process_.get();
  // A formatter that does not end on SIGTERM is killed; the timer goes
  // with the process object when the run is over before.
  QTimer::singleShot(3000, process, [process] { process->kill(); });
}

void FormatterRun::StopWithoutWaiting() {
  if (pid_ <= 0) return;
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
}

}  // namespace crvl
