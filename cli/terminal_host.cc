#include "cli/terminal_host.h"

#include "base/sjis_codec.h"

namespace quillox {

void TerminalHost::AppendReport(std::string_view line) {
  // The message line keeps its own form after the prefix, so an editor's
  // pattern finds the file and line in it. It is converted straight onto
  // the lines held back.
  DisplayConverter& converter = JobToTerminal();
  const auto now = std::chrono::steady_clock::now();
  if (held_.empty()) held_since_ = now;
  held_ += prefix_;
  converter.AppendConverted(line, held_);
  held_ += '\n';
  if (held_.size() >= kHoldBytes || now - held_since_ >= kHoldFor) Flush();
}

void TerminalHost::Flush() {
  if (held_.empty()) return;
  std::fwrite(held_.data(), 1, held_.size(), out_);
  std::fflush(out_);
  held_.clear();
}

void TerminalHost::Warn(std::string_view text) {
  if (!warning_.empty()) FlushWarning("");
  warning_ = ForTerminal(text);
}

std::string TerminalHost::ForTerminal(std::string_view job_text) {
  return JobToTerminal().Convert(job_text);
}

DisplayConverter& TerminalHost::JobToTerminal() {
  if (!job_to_terminal_) {
    job_to_terminal_ = std::make_unique<DisplayConverter>(charset_, job_charset_);
  }
  return *job_to_terminal_;
}

void TerminalHost::set_job_charset(std::string charset) {
  if (charset == job_charset_) return;
  job_charset_ = std::move(charset);
  job_to_terminal_.reset();
}

void TerminalHost::SetJob(std::string_view native_path) {
  Flush();
  if (!warning_.empty()) FlushWarning("");
  prefix_ = program_ + ": ";
  if (!native_path.empty()) prefix_ += std::string(native_path) + ": ";
}

void TerminalHost::FlushWarning(std::string_view reason) {
  if (warning_.empty()) return;
  std::string text = std::move(warning_);
  warning_.clear();
  if (!reason.empty()) text += " (" + std::string(reason) + ")";
  ErrorNative(text);
}

void TerminalHost::Error(std::string_view sjis_text) {
  ErrorNative(SjisToDisplay(charset_, sjis_text));
}

std::string TerminalHost::Own(std::string_view utf8_text) const {
  if (charset_ == "UTF-8") return std::string(utf8_text);
  const auto sjis = Utf8ToSjis(utf8_text);
  return sjis ? SjisToDisplay(charset_, *sjis) : std::string(utf8_text);
}

void TerminalHost::ErrorNative(std::string_view native_text) {
  // One write a line (standard error is unbuffered), put together in a
  // buffer that is kept: a job may report thousands of lines.
  line_.assign(prefix_);
  line_ += native_text;
  WriteLineBuffer();
}

void TerminalHost::WriteLineBuffer() {
  Flush();  // the report lines held back come first
  line_ += '\n';
  std::fwrite(line_.data(), 1, line_.size(), out_);
  // Standard error is never fully buffered, and the line ends with a
  // newline: it is written out before fwrite returns. Another stream is
  // flushed line by line.
  if (out_ != stderr) std::fflush(out_);
}

}  // namespace quillox
