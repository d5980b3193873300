// The engine's Host in the formatter's windows: the report window, the
// notification sound, warning boxes, and the processing of pending events
// during a run (with the busy panel's progress).
#ifndef QUILLOX_FORMATTER_QT_HOST_H_
#define QUILLOX_FORMATTER_QT_HOST_H_

#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "engine/host.h"

class QWidget;

namespace quillox {

class MessageBoxes;
class TEform;
class TSplashF;

class QtHost : public Host {
 public:
  // `play` starts the notification sound (it knows whether there is one).
  // Everything passed must outlive the host.
  QtHost(TEform& report, TSplashF& splash, MessageBoxes& boxes, QWidget* parent,
         std::function<void()> play);

  void ShowReport() override;
  void HideReport() override;
  void ClearReport() override;
  void AppendReport(std::string_view line) override;
  void LockReport() override;
  void PlayNotification() override;
  // Held back until the run has ended (no box may stop a run); the job
  // then shows it with the reason (TakeWarning).
  void Warn(std::string_view text) override;
  // The warning held back, or empty; forgets it.
  QString TakeWarning();
  // Processes pending events at most once per kPumpInterval: a run calls
  // this after every line, and a full event round per line would make the
  // window's runs much slower than the terminal's.
  void PumpMessages() override;
  void ShowProgress(uint64_t input_bytes_read) override;

  // The engine's texts are UTF-8 rather than Shift_JIS (a UTF-8 job).
  void set_utf8(bool utf8) { utf8_ = utf8; }
  // A note of the window itself in the report (shown, with the sound when
  // it is the job's first line), outside the error file.
  void AppendNote(const QString& note);

  static constexpr qint64 kPumpIntervalMs = 50;
  static constexpr int kLinesPerClockCheck = 64;

 private:
  TEform& report_;
  TSplashF& splash_;
  MessageBoxes& boxes_;
  QWidget* parent_;
  std::function<void()> play_;
  bool utf8_ = false;
  QString warning_;
  QElapsedTimer since_pump_;
  int calls_since_check_ = 0;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_QT_HOST_H_
