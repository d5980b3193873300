#include "assist/page_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace crvl {

namespace {

constexpr char kPageName[] = "hlvy.html";

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

PageFile::PageFile() : dir_(QDir::tempPath() + QStringLiteral("/crvl-XXXXXX")) {
  if (dir_.isValid()) {
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

QString PageFile::path() const {
  return dir_.isValid() ? dir_.filePath(QString::fromLatin1(kPageName)) : QString();
}

void PageFile::Write(const std::string& bytes) {
  const QString page = path();
  if (page.isEmpty()) {
    throw PageFileError("ページファイルの一時ディレクトリを作れません: " + Utf8(QDir::tempPath()) +
                        ": " + Utf8(dir_.errorString()));
  }
  auto fail = [&](const QString& reason) {
    return PageFileError("ページファイルを書けません: " + Utf8(page) + ": " + Utf8(reason));
  };
  // QTemporaryFile creates its file with O_CREAT | O_EXCL and mode 0600.
  QTemporaryFile temp(dir_.filePath(QStringLiteral(".hlvy-XXXXXX")));
  if (!temp.open()) throw fail(temp.errorString());
  const qint64 written = temp.write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (written != static_cast<qint64>(bytes.size()) || !temp.flush()) {
    throw fail(temp.errorString());
  }
  temp.close();
  if (temp.error() != QFileDevice::NoError) throw fail(temp.errorString());
  // rename(2) replaces the old page in one step; QFile::rename would not
  // replace an existing file.
  std::error_code ec;
  std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(),
                          QFile::encodeName(page).toStdString(), ec);
  if (ec) throw fail(QString::fromLocal8Bit(ec.message()));
  temp.setAutoRemove(false);
}

void PageFile::Remove() {
  const QString page = path();
  if (!page.isEmpty()) QFile::remove(page);
}

}  // namespace crvl
