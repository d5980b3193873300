// The engine's host in a terminal: report lines, validation messages and
// warnings go to standard error, converted from Shift_JIS to the terminal's
// encoding. There is no window to show and no sound to play.
#ifndef QUILLOX_CLI_TERMINAL_HOST_H_
#define QUILLOX_CLI_TERMINAL_HOST_H_

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/sjis_codec.h"
#include "engine/host.h"

namespace quillox {

// The window operations a terminal has no use for (clearing and locking
// the report, the sound, the pending window messages) are SilentHost's own
// no-ops, not copies of them: the engine checks for those by their address
// before it calls, after every output line, and then makes no call.
class TerminalHost : public SilentHost {
 public:
  TerminalHost(std::FILE* out, std::string charset, std::string program)
      : out_(out),
        charset_(std::move(charset)),
        program_(std::move(program)),
        prefix_(program_ + ": ") {}
  ~TerminalHost() override { Flush(); }
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void ShowReport() override { reported_ = true; }
  void HideReport() override { reported_ = false; }
  // Report lines are held back and written many at a time: a job may
  // report thousands, and a write of each would cost more than making it.
  // They go out once enough are held or the first has waited kHoldFor,
  // before any other text of the host, at a new job, and with Flush.
  void AppendReport(std::string_view line) override;
  void Flush();
  // Held back until the job's end, which adds the reason (FlushWarning).
  void Warn(std::string_view text) override;

  // The file of the job now running, as the user named it; every line
  // written from now on names it after the program. Empty: no job.
  void SetJob(std::string_view native_path);
  // Writes the warning held back, with `reason` after it when not empty.
  void FlushWarning(std::string_view reason);

  // An information or error text of the program itself, prefixed with the
  // program's name (and the job's file) like every diagnostic of a
  // command-line tool.
  void Error(std::string_view sjis_text);
  void ErrorNative(std::string_view native_text);
  // The program's own texts are written in UTF-8; this gives one in the
  // terminal's encoding, to be joined with native texts (paths, system
  // error descriptions).
  std::string Own(std::string_view utf8_text) const;

  // Whether the current job showed the report, that is reported anything.
  bool reported() const { return reported_; }
  const std::string& charset() const { return charset_; }
  // The encoding of the engine's texts (report lines, warnings): "CP932",
  // the default, or "UTF-8" for UTF-8 jobs.
  void set_job_charset(std::string charset);
  const std::string& job_charset() const { return job_charset_; }

 private:
  std::FILE* out_;
  std::string charset_;
  std::string job_charset_ = "CP932";
  std::string program_;
  std::string prefix_;   // "program: " or "program: file: "
  std::string warning_;  // held back, in the terminal's encoding
  bool reported_ = false;
  // From the job's encoding to the terminal's, kept for the job's lines;
  // made anew when the job's encoding changes (the terminal's never does).
  std::unique_ptr<DisplayConverter> job_to_terminal_;
  std::string line_;  // the line being written, kept for the next
  static constexpr size_t kHoldBytes = 16 << 10;
  static constexpr std::chrono::milliseconds kHoldFor{100};
  std::string held_;  // report lines not written yet, each with its newline
  std::chrono::steady_clock::time_point held_since_;
  // Ends the line in line_ and writes it in one go.
  void WriteLineBuffer();
  std::string ForTerminal(std::string_view job_text);
  DisplayConverter& JobToTerminal();
};

}  // namespace quillox

#endif  // QUILLOX_CLI_TERMINAL_HOST_H_
