// Reading a mail text file: two header lines (the recipient's address and
// the mail's title, in either order) and the body.
//
// Everything here works on the file's Shift_JIS bytes. Columns and lengths
// count bytes (a double-byte character is two columns), searches and case
// folding look at single bytes, and only A-Z are folded. A trail byte of a
// double-byte character can be "@" or a letter; the tests below see it as
// that byte, as the reading has always done.
#ifndef QUILLOX_ASSIST_MAIL_READER_H_
#define QUILLOX_ASSIST_MAIL_READER_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crvl {

// The options of the reading: the settings of the main window under their
// INI key names.
struct ReadingOptions {
  bool UseHandle = false;  // put HandleName into the title
  std::string HandleName;  // Shift_JIS
  int32_t HandlePos = 65;  // 1-based column of the handle; 0: right behind the title
  bool FixAdress = false;  // the address line is AdressLine, not guessed
  int32_t AdressLine = 1;  // 1 or 2; any value but 2 counts as 1
};

// What a mail file yields. All texts are Shift_JIS.
struct MailParts {
  std::string Address;
  std::string Title;
  std::vector<std::string> Body;  // the lines after the header, leading empty lines kept
};

// The status-bar text of a file whose header holds no plausible address
// (UTF-8).
inline constexpr char kBadAddressMessage[] = "メールアドレスが正しくありません";

// A line asked for that the file does not have: fewer than two header
// lines, or no non-empty body line. what() is a Japanese sentence (UTF-8).
class MailRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// The file cannot be read. what() names the file and the reason (UTF-8).
class MailFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest mail file that is read; a larger one is a MailFileError
// rather than an attempt to hold gigabytes in memory. At this size a mail
// of Japanese text is read, shown and published in about a second, at six
// times its size in memory (bench/crvl-bigmail.sh).
inline constexpr std::uintmax_t kMaxMailFileBytes = 32u << 20;

// Splits file bytes into lines. LF, CR LF and a lone CR each end a line; a
// last line without a line end is a line; a line end at the very end adds
// no empty line. Other bytes, zero bytes included, stay in their line.
std::vector<std::string> SplitMailLines(std::string_view bytes);

// Splits `bytes` (a whole mail file) into its parts. nullopt: the guessed
// header has no plausible address (kBadAddressMessage).
// Throws MailRangeError when there are fewer than two lines.
// `utf8`: the mail is UTF-8 (else Shift_JIS), for the handle's column.
std::optional<MailParts> ReadMailText(std::string_view bytes, const ReadingOptions& options,
                                      bool utf8 = false);

// ReadMailText on the content of the file at `path`.
// Throws MailFileError when the file cannot be read (missing, not a
// regular file, unreadable, larger than kMaxMailFileBytes) and
// MailRangeError as ReadMailText does.
std::optional<MailParts> ReadMailFile(const std::filesystem::path& path,
                                      const ReadingOptions& options, bool utf8 = false);

// Removes the empty lines at the front of `lines`. A line of blanks is not
// empty. Throws MailRangeError when no line is left.
void SkipLeadingEmptyLines(std::vector<std::string>& lines);

// `line` without a leading "mailto:", "mailto :" or "to:inet#" (any ASCII
// case), left-trimmed; any other line unchanged.
std::string ExtractAddress(std::string_view line);

// Whether a trimmed header line is taken for an address line.
bool IsMailAddress(std::string_view line);

// `title` with the handle put in when options.UseHandle: right behind it
// for HandlePos 0, else starting at column HandlePos (the title is padded
// with up to 80 spaces, or cut to HandlePos - 1 columns). The cut keeps
// whole characters: one that would reach past the column is dropped and
// its columns are padded, so the handle still starts at HandlePos.
// Columns are bytes in Shift_JIS (a double-byte character is two); in UTF-8
// (`utf8`) a wide East Asian character is two columns, any other one.
std::string AppendHandle(std::string_view title, const ReadingOptions& options, bool utf8 = false);

// The columns of the character at the start of `text` (not empty) and its
// length in bytes, as AppendHandle counts them.
struct CharSpan {
  size_t bytes;
  int columns;
};
CharSpan FirstChar(std::string_view text, bool utf8);

// `s` without the bytes 0 to 32 at both ends, or at its start only.
std::string Trim(std::string_view s);
std::string LeftTrim(std::string_view s);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MAIL_READER_H_
