// A Windows-style profile (INI) file, held and edited as bytes.
//
// The file is a list of lines. A line whose first non-blank byte is "["
// opens a section; its name is what stands between the "[" and the first
// "]" (or the line end when there is none). A line inside a section whose
// first non-blank byte is not ";" and that holds an "=" is a key line: the
// key is the text before the first "=", the value is every byte after it up
// to the line end, unchanged (no trimming, no quotes removed), so that a
// value with a trailing blank comes back as it was written. Every other line
// (comments, blank lines, lines before the first section, odd lines) is
// kept byte for byte, and so is every key line that is never written.
//
// Section and key names are matched with the blanks (space, tab) around
// them ignored and without regard to ASCII case; the trail byte of a
// Shift_JIS double-byte character is never case-folded. The first match
// wins: the first section of a name is that section (a later section of the
// same name is kept but never read or written), and the first key line of a
// name in it is that key.
//
// Line ends: CR LF and LF are read; each line keeps its own line end on
// save, and lines added by Write get the style of the file's first line end
// (CR LF for a file without one, and for a new file).
#ifndef QUILLOX_PLATFORM_PROFILE_FILE_H_
#define QUILLOX_PLATFORM_PROFILE_FILE_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace quillox {

// The outcome of loading or saving a profile file: ok, or the operation that
// failed with the system's error number.
class ProfileStatus {
 public:
  ProfileStatus() = default;  // ok
  // `what` names the failed step and its file, e.g. "cannot write
  // /home/u/bin/.QUILLOX.INI.1234.0"; `errnum` is its errno.
  static ProfileStatus Error(std::string what, int errnum);

  bool ok() const { return errnum_ == 0; }
  int errnum() const { return errnum_; }
  // `what`, ": " and the system's description of errnum() (strerror), in
  // the encoding of the file system and the current locale. "ok" when ok.
  std::string Message() const;

 private:
  std::string what_;
  int errnum_ = 0;
};

class ProfileFile {
 public:
  // An empty profile: every Read gives nullopt.
  ProfileFile() = default;

  // The profile held in `bytes`, as a file holding them would be loaded.
  static ProfileFile FromBytes(std::string_view bytes);
  // The bytes that Save writes.
  std::string ToBytes() const;
  // The file began with a UTF-8 byte order mark: its texts are UTF-8. The
  // mark is kept out of the lines and written back by Save.
  bool HasUtf8Mark() const { return utf8_mark_; }
  // Gives the file the mark, or takes it away: Save writes it when set.
  void SetUtf8Mark(bool mark) { utf8_mark_ = mark; }

  // Replaces this profile with the file `name` of `fs`. A file that does
  // not exist (ENOENT) gives the empty profile and ok. Any other failure
  // (no permission, a directory, a read error) returns the error and leaves
  // the empty profile.
  ProfileStatus Load(FileSystem& fs, std::string_view name);
  // Writes the profile to the file `name` of `fs` as a whole: what stood
  // under the name stays until the new content is complete, and stays as
  // it was when writing fails.
  ProfileStatus Save(FileSystem& fs, std::string_view name) const;

  // The same on the disk, through the platform's file system: the new file
  // is written beside `path`, flushed to disk and renamed over it; an
  // existing file keeps its permission bits. A symbolic link at `path` is
  // followed, and the file it names is replaced (an INI file kept elsewhere
  // and linked beside the program stays where it is).
  ProfileStatus Load(const std::filesystem::path& path);
  ProfileStatus Save(const std::filesystem::path& path) const;

  // The value of `key` in `section`; the empty text for a key line with
  // nothing after its "=", nullopt when the section or the key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;

  // Sets `key` in `section` to `value`. An existing key line keeps its bytes
  // up to and including its first "=" and gets `value` after it. A missing
  // key gets the line "key=value" after the last key line of the section (or
  // right after its header line when it has none); a missing section gets
  // the lines "[section]" and "key=value" at the end of the file.
  // REQUIRES: `section` holds no "]" and `key` no "="; `key` does not begin
  //   with ";" or "[" once blanks are skipped; neither holds CR or LF.
  // A value is cut at its first CR or LF, so that it never adds a line.
  void Write(std::string_view section, std::string_view key, std::string_view value);

  // Reads this profile over `base`: every key that `base` holds (by the
  // first-match rule) and this profile lacks is written into this one with
  // its value from `base`, as Write adds keys. Keys this profile holds keep
  // their values; nothing else of `base` (comments, blank lines) is taken.
  // With `convert`, `base` is in another encoding: its section, key and
  // value are taken as `convert` gives them, and a key of which one has no
  // converted form is not taken.
  void FillFrom(const ProfileFile& base,
                const std::function<std::optional<std::string>(std::string_view)>& convert = {});

  // A line that a conversion could not take: its number in the file (the
  // first line is 1), and for a key line its section and key as the file
  // spells them (both empty for another line), and its bytes.
  struct UnconvertedLine {
    size_t number = 0;
    std::string section;
    std::string key;
    std::string text;
  };
  // Replaces the bytes of every line (line ends and the byte order mark
  // aside) with `convert` of them, as when the file changes its encoding.
  // When `convert` gives nullopt for a line, nothing is changed and that
  // line (the first such) is returned.
  std::optional<UnconvertedLine> ConvertLines(
      const std::function<std::optional<std::string>(std::string_view)>& convert);

 private:
  struct Line {
    std::string text;  // the line's bytes without its line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one
  };

  // Index of the header line of the first section named `section`, or
  // lines_.size() when there is none.
  size_t FindSection(std::string_view section) const;
  // Index of the first key line named `key` in the section whose header is
  // at `header`, or lines_.size() when there is none.
  size_t FindKey(size_t header, std::string_view key) const;
  // Inserts a line before `index`, giving the line before it a line end if
  // it was the last line and had none.
  void InsertLine(size_t index, std::string text);

  std::vector<Line> lines_;
  std::string newline_ = "\r\n";  // the line end of lines that Write adds
  bool utf8_mark_ = false;
};

}  // namespace quillox

#endif  // QUILLOX_PLATFORM_PROFILE_FILE_H_
