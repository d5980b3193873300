// The quick look at a Shift_JIS line that tells whether ISO-2022-JP carries
// every character of it. Almost every line of a draft passes, so this is
// what MailSafety costs per line.
//
// Unsendable are the half-width katakana 0xA1-0xDF and the characters whose
// lead byte is 0x85-0x87 or 0xEB-0xFC; a lead byte (IsLeadByte) at the
// start of a character always takes the next byte as its trail, whatever it
// is, and a lead byte alone at the end of the text is no character. Bytes
// that are no character of code page 932 (0x80, 0xA0, 0xFD-0xFF) count as
// sendable.
#ifndef QUILLOX_ENGINE_MAIL_SAFETY_SCAN_H_
#define QUILLOX_ENGINE_MAIL_SAFETY_SCAN_H_

#include <atomic>
#include <cstddef>

namespace quillox::internal {

// The ways of scanning: byte by byte (every compiler and processor), and
// 64 bytes at a time with SSE2 or AVX2 (x86-64 with GCC or Clang).
enum class SjisScan { kScalar, kSse2, kAvx2 };

// Whether this build on this processor can use `scan`.
bool CanUseSjisScan(SjisScan scan);

// The widest scan this processor can use, chosen once.
SjisScan ChosenSjisScan();

// Whether every character of the `size` bytes at `text` is sendable.
// REQUIRES: CanUseSjisScan(scan).
bool SjisAllSendable(const char* text, size_t size, SjisScan scan);

// For a look ahead across many lines: the length of a stretch at the
// start of the `size` bytes at `text`, their characters read from `text`
// on, in which every character that starts is sendable. It ends at the
// first unsendable character start or before it: the AVX2 scan ends it at
// the first character start where a byte 0x80 or more is no lead byte of a
// common JIS X 0208 row (its first look, see the .cc), and the block scans
// leave out the last size % 64 bytes. A line that starts at a character start of the stretch and ends
// within it is all sendable, whatever byte follows it; after a line feed
// (never a lead byte) a character starts.
// REQUIRES: CanUseSjisScan(scan).
size_t SjisSendableStretch(const char* text, size_t size, SjisScan scan);

// The chosen scan, called through a pointer: the first call sets it.
using SjisScanFunction = bool (*)(const char* text, size_t size);
extern std::atomic<SjisScanFunction> chosenSjisScan;
inline bool SjisAllSendable(const char* text, size_t size) {
  return chosenSjisScan.load(std::memory_order_relaxed)(text, size);
}

}  // namespace quillox::internal

#endif  // QUILLOX_ENGINE_MAIL_SAFETY_SCAN_H_
