#include "cli/terminal_host.h"

#include "platform/sjis_codec.h"

namespace quillox {

void TerminalHost::AppendReport(std::string_view line) {
  // Report lines stand alone, in the form editors know how to jump from.
  const std::string text = SjisToDisplay(charset_, line) + "\n";
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void TerminalHost::Warn(std::string_view text) { Error(text); }

void TerminalHost::Error(std::string_view sjis_text) {
  ErrorNative(SjisToDisplay(charset_, sjis_text));
}

std::string TerminalHost::Own(std::string_view utf8_text) const {
  if (charset_ == "UTF-8") return std::string(utf8_text);
  const auto sjis = Utf8ToSjis(utf8_text);
  return sjis ? SjisToDisplay(charset_, *sjis) : std::string(utf8_text);
}

void TerminalHost::ErrorNative(std::string_view native_text) {
  const std::string text = program_ + ": " + std::string(native_text) + "\n";
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

}  // namespace quillox
