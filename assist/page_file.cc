/*
 * Keeps the mail page in a private directory whose lock marks it as in use. Building a PageFile
 * first sweeps unlocked leftovers from the base directory, then makes and locks a directory of its
 * own; Write fills a temporary file there and renames it over the page. The destructor only closes
 * the lock's descriptor, which leaves the page for a later start to sweep.
 */
#include "assist/page_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/error_text.h"

namespace crvl {

namespace {

namespace fs = std::filesystem;

constexpr char kPageName[] = "hlvy.html";
constexpr char kDirPrefix[] = "crvl-page-";

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

QString Native(const fs::path& p) {
  return QFile::decodeName(QByteArray::fromStdString(p.string()));
}

bool IsDirectory(const char* path) {
  struct stat st {};
  return path != nullptr && *path != '\0' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens `dir` for its lock, without following a link.
int OpenForLock(const fs::path& dir) {
  // O_CLOEXEC keeps the descriptor out of programs started later; an inherited copy would hold the
  // lock after crvl has ended.
  return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

fs::path PageBaseDirectory() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (IsDirectory(value)) return value;
  }
  return "/tmp";
}

int RemoveLeftoverPages(const fs::path& base) {
  int removed = 0;
  std::error_code ec;
  // A base that cannot be opened yields an empty loop and a count of 0.
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kDirPrefix, 0) != 0) continue;
    struct stat st {};
    // Only a real directory of this user: another user's name is left alone.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    const int fd = OpenForLock(entry.path());
    if (fd < 0) continue;
    // A crvl that still runs holds its lock.
    const bool unused = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (unused) {
      std::error_code remove_ec;
      fs::remove_all(entry.path(), remove_ec);
      if (!remove_ec) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

PageFile::PageFile() {
  const fs::path base = PageBaseDirectory();
  RemoveLeftoverPages(base);
  // mkdtemp overwrites the six X in place, so name holds the real directory afterwards.
  std::string name = (base / (std::string(kDirPrefix) + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) {
    error_ = "ページファイルのディレクトリを作れません: " + base.string() + ": " +
             quillox::ErrorText(errno);
    return;
  }
  dir_ = name;
  ::chmod(dir_.c_str(), 0700);
  lock_fd_ = OpenForLock(dir_);
  if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX | LOCK_NB);
}

PageFile::~PageFile() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

QString PageFile::path() const { return dir_.empty() ? QString() : Native(dir_ / kPageName); }

void PageFile::Write(const std::string& bytes) {
  if (dir_.empty()) throw PageFileError(error_);
  const QString page = path();
  auto fail = [&](const QString& reason) {
    return PageFileError("ページファイルを書けません: " + Utf8(page) + ": " + Utf8(reason));
  };
  // QTemporaryFile creates its file with O_CREAT | O_EXCL and mode 0600.
  QTemporaryFile temp(Native(dir_ / ".hlvy-XXXXXX"));
  if (!temp.open()) throw fail(temp.errorString());
  const qint64 written = temp.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Written bytes may still sit in Qt's buffer, so a full disk can show only at the flush.
  if (written != static_cast<qint64>(bytes.size()) || !temp.flush()) {
    throw fail(temp.errorString());
  }
  temp.close();
  if (temp.error() != QFileDevice::NoError) throw fail(temp.errorString());
  // rename(2) replaces the old page in one step; QFile::rename would not
  // replace an existing file.
  std::error_code ec;
  fs::rename(QFile::encodeName(temp.fileName()).toStdString(),
             QFile::encodeName(page).toStdString(), ec);
  if (ec) throw fail(QString::fromLocal8Bit(ec.message()));
  // Until here auto-removal stays on, so every throw above deletes the temporary file. After the
  // rename its old name no longer exists.
  temp.setAutoRemove(false);
}

void PageFile::Remove() {
  const QString page = path();
  if (!page.isEmpty()) QFile::remove(page);
}

}  // namespace crvl
