// What the mail assist knows of the formatter: where its program and INI
// file are, the three file extensions it reads from that INI file, and the
// names of the files a post run leaves beside its input.
//
// Paths here are in the file system's encoding (UTF-8); they are never
// changed in case, since the file system tells the cases apart.
#ifndef QUILLOX_ASSIST_FORMATTER_FILES_H_
#define QUILLOX_ASSIST_FORMATTER_FILES_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/app_paths.h"

namespace crvl {

// The formatter's extensions, dot included, as its INI file holds them
// (converted to UTF-8); empty when the file or the key is missing.
struct FormatterExtensions {
  std::string PostFileInExt;    // e.g. ".MPP"
  std::string PostFileOutExt;   // e.g. ".TXT"
  std::string ErrorFileOutExt;  // e.g. ".ERR"
  // The formatter reads and writes UTF-8 drafts (its INI file says
  // Encoding=UTF-8, any case); else Shift_JIS. Mail files are read so.
  bool Utf8 = false;
};

// The formatter program and its INI file in `dir`, the assist's own
// directory.
std::filesystem::path FormatterProgramPath(const std::filesystem::path& dir);
std::filesystem::path FormatterIniPath(const std::filesystem::path& dir);

// The three extensions and the encoding from section "File" of the
// formatter's INI file in `dir`, read only when both the program and the
// INI file are there; all empty (and Shift_JIS) otherwise, and for an INI
// file that cannot be read. The INI file's texts are UTF-8 when it says
// Encoding=UTF-8, else Shift_JIS.
FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir);
// The same with the formatter's INI file where its lookup found it: read
// when the program is in `dir` and the file or its defaults are there.
FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir,
                                            const quillox::SettingsLocation& ini);

// The part of the file name of `path` from its last "." on, dot included;
// empty when the file name has none. A dot in the directory part does not
// count.
std::string PathExtension(std::string_view path);

// `path` with its extension (if any) cut and `extension` appended.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// Whether `path` is a post input of the formatter: PostFileInExt is not
// empty and equals the extension of `path`, both with a-z upper-cased.
bool NeedsFormatting(std::string_view path, const FormatterExtensions& extensions);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_FORMATTER_FILES_H_
