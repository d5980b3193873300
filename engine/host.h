// What the engine needs from the program around it: the report window, the
// notification sound, warning boxes and the processing of pending window
// messages. Each program implements it (windows, a terminal, a test double).
// All texts handed over are Shift_JIS; the host converts them for display.
#ifndef QUILLOX_ENGINE_HOST_H_
#define QUILLOX_ENGINE_HOST_H_

#include <cstdint>
#include <string_view>

namespace quillox {

class Host {
 public:
  virtual ~Host() = default;

  // The report window: shown at the first message of a job, hidden and
  // emptied at the start of each job, made read-only at the end of a post
  // run. AppendReport adds one line whether or not it is read-only.
  virtual void ShowReport() = 0;
  virtual void HideReport() = 0;
  virtual void ClearReport() = 0;
  virtual void AppendReport(std::string_view line) = 0;
  virtual void LockReport() = 0;

  // Starts the notification sound, if one is configured, and returns at once.
  virtual void PlayNotification() = 0;

  // A warning box with a single OK button.
  virtual void Warn(std::string_view text) = 0;

  // Lets the window system handle what is pending, so the windows stay live
  // during a long run. Called after every output line of a post run and
  // every input line of a pri run, so an implementation keeps it cheap.
  virtual void PumpMessages() = 0;

  // The number of bytes of the job's input read so far, reported as the
  // run reads it (once per buffer fill, so seldom), for a progress display.
  virtual void ShowProgress(uint64_t input_bytes_read) { (void)input_bytes_read; }
};

// A host that shows nothing and remembers nothing.
class SilentHost : public Host {
 public:
  void ShowReport() override {}
  void HideReport() override {}
  void ClearReport() override {}
  void AppendReport(std::string_view) override {}
  void LockReport() override {}
  void PlayNotification() override {}
  void Warn(std::string_view) override {}
  void PumpMessages() override {}
};

}  // namespace quillox

#endif  // QUILLOX_ENGINE_HOST_H_
