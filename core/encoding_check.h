// Notices a draft or a settings file written in UTF-8 while the formatter
// reads Shift_JIS, so that the user learns why the layout came out in
// broken characters (or why the line-break lists did nothing) and which
// setting to change.
#ifndef QUILLOX_CORE_ENCODING_CHECK_H_
#define QUILLOX_CORE_ENCODING_CHECK_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/quillox_ini.h"

namespace quillox {

// The first `n` bytes of a file (fewer when it is shorter or cannot be
// read: the checks that use them only give advice).
std::string FileHead(const std::filesystem::path& path, size_t n);

// How much of a draft is looked at.
constexpr size_t kEncodingSniffBytes = 64 * 1024;

// The first bytes of a draft (up to kEncodingSniffBytes) are valid UTF-8,
// a character cut at their end aside, and hold several multi-byte
// characters. Shift_JIS Japanese text is almost never valid UTF-8.
bool DraftLooksLikeUtf8(std::string_view head);

// A Shift_JIS settings file that looks like UTF-8: it starts with a UTF-8
// byte order mark, or one of its line-break lists (or the reference
// string) is valid UTF-8 holding a multi-byte character. `file_head` is the
// start of the file as it lies on disk.
bool IniLooksLikeUtf8(std::string_view file_head, const MainFormFields& fields);

// The notes, in UTF-8, for the report window or standard error.
inline constexpr char kDraftLooksUtf8Note[] =
    "入力ファイルは UTF-8 のようです。Shift_JIS として整形したので文字化けしています。"
    "UTF-8 の文書は文字コードを UTF-8 にして整形してください "
    "(QUILLOX.INI の Encoding=UTF-8、quillox-cli --encoding utf-8)";
inline constexpr char kIniLooksUtf8Note[] =
    "設定ファイル QUILLOX.INI は UTF-8 で書かれているようです。Shift_JIS として読んだので"
    "行頭・行末禁則文字が働きません。Encoding=UTF-8 を書き込むか、Shift_JIS で保存してください";

}  // namespace quillox

#endif  // QUILLOX_CORE_ENCODING_CHECK_H_
