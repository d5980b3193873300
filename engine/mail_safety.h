// Characters that mail through ISO-2022-JP gateways loses: everything but
// ASCII and JIS X 0208. In Shift_JIS text these are the half-width
// katakana, the NEC and IBM extensions of code page 932 and its user-defined
// area; in UTF-8 text every character beyond.
#ifndef QUILLOX_ENGINE_MAIL_SAFETY_H_
#define QUILLOX_ENGINE_MAIL_SAFETY_H_

#include <string>
#include <string_view>
#include <vector>

#include "engine/mail_safety_scan.h"
#include "engine/run_state.h"

namespace quillox {

// What a look at one line found.
struct MailSafetyResult {
  std::vector<std::string> unsendable;  // distinct, in order; no plain form or not replaced
  std::vector<std::string> replaced;    // distinct, in order (with `replace` only)
  std::string line;                     // the line with the replacements
};

// Looks at `line` (Shift_JIS, or UTF-8 when `utf8`): names each character
// ISO-2022-JP cannot carry, and with `replace` puts the plain form in place
// of the usual ones: ① (1), ㈱ (株), Ⅰ I, ㍉ ミリ, half-width katakana
// full-width (ｶﾞ ガ), and the NEC duplicates of JIS X 0208 characters
// (≒ ∵ ∩ ...) their JIS X 0208 codes. A byte that is no character of the
// encoding is left alone. A UTF-8 character with marks is named whole.
MailSafetyResult CheckMailSafety(std::string_view line, bool utf8, bool replace);

// With MailSafety on, checks the line in lineBuf before it is formatted or
// copied: reports its unsendable characters once ("ISO-2022-JP で送れない
// 文字があります: ① ㈱") and, with MailSafety=2, replaces the usual ones in
// lineBuf and says so once ("... を置き換えました: ...").
namespace internal {
// Whether every character of the `size` UTF-8 bytes at `text` is sendable
// (a byte that is no character counts as sendable).
bool Utf8AllSendable(const char* text, size_t size);
// Whether ISO-2022-JP carries the code point: ASCII and JIS X 0208.
bool IsSendable(char32_t cp);
void CheckLineForMail(Engine& e, const PostRunState& state);
// Looks ahead from the start of the line that inFile has just read, `size`
// bytes long, when it stands whole in the reader's buffer, to the end of
// what is buffered, and marks in inFile the end of the stretch in which
// every character is sendable: the reader's position after a line that
// lies wholly in it is below the mark. Returns whether this line does.
bool LookAheadForMail(Engine& e, size_t size);
}  // namespace internal
// `kUtf8`: whether the job is in UTF-8 (e.utf8), known where the caller is
// built for one encoding. `from_input`: whether lineBuf holds the line that
// inFile has just read (not one of an included file).
template <bool kUtf8>
inline void ApplyMailSafety(Engine& e, const PostRunState& state, bool from_input) {
  // Half the lines of a draft are empty.
  if (e.layout.MailSafety <= 0 || e.lineBuf.size() == 1) return;
  // The quick look takes the whole buffer but its closing zero byte. The
  // line ends at its first zero byte, but what comes after one need not be
  // cut off first: when every character of the buffer is sendable, so is
  // every character before the zero byte.
  const char* text = e.lineBuf.data();
  const size_t size = e.lineBuf.size() - 1;
  if constexpr (!kUtf8) {
    // Most lines lie in a stretch of the reader's buffer that an earlier
    // look ahead found all sendable, which inFile's mark ends: one
    // comparison tells. Until the next read the reader only moves on, so
    // the line just read starts after the line the stretch starts with.
    if (from_input) {
      if (e.inFile.position() < e.inFile.mark()) return;
      if (internal::LookAheadForMail(e, size)) return;
    }
  }
  if (kUtf8 ? internal::Utf8AllSendable(text, size) : internal::SjisAllSendable(text, size))
    return;
  internal::CheckLineForMail(e, state);
}

}  // namespace quillox

#endif  // QUILLOX_ENGINE_MAIL_SAFETY_H_
