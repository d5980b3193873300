// The page file "hlvy.html" of the mail assist, in a directory of its own
// that only the user can enter, so that no other user can read the mail in
// it or put a link in its place.
#ifndef QUILLOX_ASSIST_PAGE_FILE_H_
#define QUILLOX_ASSIST_PAGE_FILE_H_

#include <QString>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>

namespace crvl {

// The page cannot be written. what() names the file and the reason (UTF-8).
class PageFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PageFile {
 public:
  // Makes the directory (mode 0700) under the system's temporary directory
  // ($TMPDIR when set). The directory and everything in it go away with
  // this object.
  PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // The full path of the page; empty when the directory could not be made.
  QString path() const;

  // Replaces the page with `bytes`: written (mode 0600) into a new file of
  // a fresh name in the directory, then renamed over the page, so a reader
  // sees the old page or the new one and no link is ever followed.
  // Throws PageFileError; the old page then stays.
  void Write(const std::string& bytes);

  // Deletes the page; a missing page is no error.
  void Remove();

 private:
  QTemporaryDir dir_;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_PAGE_FILE_H_
