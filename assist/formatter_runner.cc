#include "assist/formatter_runner.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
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
  }
  return QString();
}

FormatterOutcome RunFormatterProcess(const QString& program, QString& path,
                                     const FormatterExtensions& extensions) {
  const std::string input = QFile::encodeName(path).toStdString();
  // The files as the formatter names them; none when it would refuse the
  // job (it still runs, to say why).
  const std::optional<quillox::JobFiles> files = FormatterFilesOf(input, extensions);
  const std::string out = files ? files->output : std::string();
  const std::string err = files ? files->error : std::string();
  const std::optional<FileStamp> out_before = StampOf(NativePath(out));

  QProcess process;
  process.setProgram(program);
  process.setArguments({path});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart || e == QProcess::Crashed) loop.quit();
  });
  process.start();
  if (!process.waitForStarted(-1)) return FormatterOutcome::kCannotStart;
  // finished() is only emitted while events are handled, so it cannot have
  // passed before the loop runs.
  if (process.state() != QProcess::NotRunning) loop.exec();

  const std::optional<FileStamp> out_after = StampOf(NativePath(out));
  if (!out_after || out_after == out_before) return FormatterOutcome::kNoOutput;
  if (Exists(NativePath(err))) return FormatterOutcome::kErrorFile;
  path = QFile::decodeName(QByteArray::fromStdString(out));
  return FormatterOutcome::kDone;
}

}  // namespace crvl
