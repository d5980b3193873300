// What the mail assist knows of the formatter: where its program and INI
// file are, the three file extensions it reads from that INI file, and the
// names of the files a post run leaves beside its input.
//
// Paths here are in the file system's encoding (UTF-8); they are never
// changed in case, since the file system tells the cases apart.
#ifndef QUILLOX_ASSIST_FORMATTER_FILES_H_
#define QUILLOX_ASSIST_FORMATTER_FILES_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/quillox_ini.h"
#include "engine/job.h"
#include "platform/app_paths.h"

namespace crvl {

// The formatter's extensions as the formatter itself reads and tidies them
// (a leading dot, upper case; a missing key gives the formatter's default),
// converted to UTF-8 for showing; empty when the formatter or its INI file
// is missing.
struct FormatterExtensions {
  std::string PostFileInExt;    // e.g. ".MPP"
  std::string PostFileOutExt;   // e.g. ".TXT"
  std::string ErrorFileOutExt;  // e.g. ".ERR"
  // The formatter reads and writes UTF-8 drafts (its INI file's Encoding,
  // read as the formatter reads it); else Shift_JIS. Mail files are read so.
  bool Utf8 = false;
  // What the formatter's job entry decides with: its fields, tidied, in the
  // drafts' encoding, and the settings of its jobs (nullopt when the
  // formatter would refuse its settings, or the file was not read).
  quillox::MainFormFields Fields;
  std::optional<quillox::JobSettings> Job;
};

// The formatter program and its INI file in `dir`, the assist's own
// directory.
std::filesystem::path FormatterProgramPath(const std::filesystem::path& dir);
std::filesystem::path FormatterIniPath(const std::filesystem::path& dir);

// The formatter's settings from its INI file in `dir`, through the
// formatter's own reading (keys, defaults, the file's encoding, the
// validation), read only when both the program and the INI file are there;
// all empty (and Shift_JIS) otherwise, and for an INI file that cannot be
// read.
FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir);
// The same with the formatter's INI file where its lookup found it: read
// when the program is in `dir` and the file or its defaults are there.
FormatterExtensions ReadFormatterExtensions(const std::filesystem::path& dir,
                                            const quillox::SettingsLocation& ini);

// Whether the formatter would run a post job on `path` (its job entry's
// decision, the full extension compared); never when PostFileInExt is empty.
bool NeedsFormatting(std::string_view path, const FormatterExtensions& extensions);

// The output and error file the formatter's post job on `path` writes, as
// its job entry names them; nullopt when it would not run one.
std::optional<quillox::JobFiles> FormatterFilesOf(std::string_view path,
                                                  const FormatterExtensions& extensions);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_FORMATTER_FILES_H_
