// The page file "hlvy.html" of the mail assist, in a directory of its own
// that only the user can enter, so that no other user can read the mail in
// it or put a link in its place.
//
// The directory lies in the user's runtime directory ($XDG_RUNTIME_DIR:
// private, on memory, removed at logout) when there is one, else in the
// temporary directory ($TMPDIR when it names a directory, else the
// system's). The page outlives crvl, so that a browser that starts slowly
// still finds it: it stays until the next processing replaces it or the
// next start of crvl removes what earlier runs left. A running crvl holds
// a lock on its directory, so one start never removes the page of another
// crvl that still runs.
#ifndef QUILLOX_ASSIST_PAGE_FILE_H_
#define QUILLOX_ASSIST_PAGE_FILE_H_

#include <QString>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace crvl {

// The page cannot be written. what() names the file or directory and the
// reason (UTF-8).
class PageFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where page directories are made: $XDG_RUNTIME_DIR, $TMPDIR, or the
// system's temporary directory, the first that names a directory.
std::filesystem::path PageBaseDirectory();

// Removes the page directories in `base` that belong to this user and that
// no running crvl holds. Returns how many were removed.
int RemoveLeftoverPages(const std::filesystem::path& base);

class PageFile {
 public:
  // Removes the leftovers of earlier runs and makes the directory (mode
  // 0700) in PageBaseDirectory(). A failure is kept and reported by Write.
  PageFile();
  // Releases the directory; the page stays for the browser.
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // The full path of the page; empty when the directory could not be made.
  QString path() const;
  // The page's directory, empty when none could be made.
  const std::filesystem::path& directory() const { return dir_; }

  // Replaces the page with `bytes`: written (mode 0600) into a new file of
  // a fresh name in the directory, then renamed over the page, so a reader
  // sees the old page or the new one and no link is ever followed.
  // Throws PageFileError; the old page then stays.
  void Write(const std::string& bytes);

  // Deletes the page; a missing page is no error.
  void Remove();

 private:
  std::filesystem::path dir_;
  std::string error_;  // why there is no directory (UTF-8)
  int lock_fd_ = -1;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_PAGE_FILE_H_
