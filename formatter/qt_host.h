// The engine's Host in the formatter's windows: the report window, the
// notification sound, warning boxes, and the processing of pending events
// during a run (with the busy panel's progress).
#ifndef QUILLOX_FORMATTER_QT_HOST_H_
#define QUILLOX_FORMATTER_QT_HOST_H_

#include <QElapsedTimer>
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
  void Warn(std::string_view text) override;
  // Processes pending events at most once per kPumpInterval: a run calls
  // this after every line, and a full event round per line would make the
  // window's runs much slower than the terminal's.
  void PumpMessages() override;
  void ShowProgress(uint64_t input_bytes_read) override;

  static constexpr qint64 kPumpIntervalMs = 50;
  static constexpr int kLinesPerClockCheck = 64;

 private:
  TEform& report_;
  TSplashF& splash_;
  MessageBoxes& boxes_;
  QWidget* parent_;
  std::function<void()> play_;
  QElapsedTimer since_pump_;
  int calls_since_check_ = 0;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_QT_HOST_H_
