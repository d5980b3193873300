// The window side of the encoding boundary: the engine and the settings
// core hold Shift_JIS (code page 932) bytes, the windows hold QString.
#ifndef QUILLOX_FORMATTER_WINDOW_TEXT_H_
#define QUILLOX_FORMATTER_WINDOW_TEXT_H_

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace quillox {

// Shift_JIS bytes for display. A byte sequence that is not valid code page
// 932 shows as "?" rather than being dropped, so a damaged line can still
// be read.
QString FromSjis(std::string_view sjis);

// The exact Shift_JIS form of `text`; nullopt when a character has no place
// in code page 932 (it is never replaced by a look-alike or "?").
std::optional<std::string> ToSjis(const QString& text);

// The characters of `text` that code page 932 cannot hold, each once, in
// the order they first appear (for a message that names them).
QString CharactersOutsideCp932(const QString& text);

// A file name of the file system (as the dialog, a drop or the command
// line give it) and back.
std::string NativeBytes(const QString& path);
QString FromNative(std::string_view native);

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_WINDOW_TEXT_H_
