// File names between the file system and the texts of a job.
//
// A name the user gave (command line, dialog, drop) is the file system's
// own bytes and is opened as it is: it is never converted to Shift_JIS and
// back, since that changes characters (〜 U+301C comes back as ～ U+FF5E)
// or fails for characters code page 932 cannot hold (Café, 文档). A job's
// texts are Shift_JIS or UTF-8; the file system's names are UTF-8 here.
// Two conversions remain: a name written inside a draft (an include) to the
// file system's form, and a file's name into the texts a job shows.
#ifndef QUILLOX_BASE_FILE_NAMES_H_
#define QUILLOX_BASE_FILE_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

namespace quillox {

// A name written in a job's text (`utf8`: UTF-8, else Shift_JIS) as the
// file system names it; nullopt when it has no such form (bytes that are
// not Shift_JIS).
std::optional<std::string> NativeNameOf(std::string_view job_text, bool utf8);

// A name of the file system as a job's text shows it. For Shift_JIS every
// character that code page 932 cannot hold, and every byte that is not
// UTF-8, becomes one "?": the name can always be shown. UTF-8 jobs show the
// name as it is.
std::string ShownNameOf(std::string_view native, bool utf8);

// The same name in the job's text when it has an exact form there; nullopt
// when a character has none (for comparing a name with a setting).
std::optional<std::string> JobTextOfName(std::string_view native, bool utf8);

}  // namespace quillox

#endif  // QUILLOX_BASE_FILE_NAMES_H_
