// Whether the settings file may be written, asked before 設定保存 writes
// it, and the reason of a save that failed, in the window's language.
#ifndef QUILLOX_FORMATTER_INI_SAVE_CHECK_H_
#define QUILLOX_FORMATTER_INI_SAVE_CHECK_H_

#include <QString>
#include <filesystem>
#include <optional>

#include "engine/job.h"
#include "platform/profile_file.h"

namespace quillox {

// A message when `ini` must not be replaced: it exists and is read-only
// (no write permission for anyone; the save would replace it through its
// directory, and root could write it anyway, but a user who made it
// read-only meant it). nullopt: go ahead.
std::optional<QString> IniSaveRefusal(const std::filesystem::path& ini);

// The reason of a failed write in Japanese, with the system's own text
// after it: "書き込む権限がありません (Permission denied)".
QString SaveFailureDetail(int errnum);

// Why a save that rewrites the settings file `ini` from the encoding `from`
// into `to` was refused: the line that has no form in `to`, named by its
// key (or its number), what is wrong with it, and how to go on.
QString UnconvertedLineText(const ProfileFile::UnconvertedLine& line, TextEncoding from,
                            TextEncoding to, const std::filesystem::path& ini);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_INI_SAVE_CHECK_H_
