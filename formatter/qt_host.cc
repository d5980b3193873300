/*
 * Passes an engine run's calls on to the report window, the splash panel and the message boxes,
 * decoding the engine's bytes by the current utf8_ setting. Warnings wait in warning_ until
 * TakeWarning, and PumpMessages keeps the windows alive between lines.
 */
#include "formatter/qt_host.h"

#include <QCoreApplication>

#include "formatter/message_boxes.h"
#include "formatter/report_form.h"
#include "formatter/splash.h"
#include "formatter/window_text.h"

namespace quillox {

QtHost::QtHost(TEform& report, TSplashF& splash, MessageBoxes& boxes, QWidget* parent,
               std::function<void()> play)
    : report_(report), splash_(splash), boxes_(boxes), parent_(parent), play_(std::move(play)) {
  since_pump_.start();
}

void QtHost::ShowReport() { report_.ShowReport(); }
void QtHost::HideReport() { report_.HideReport(); }
void QtHost::ClearReport() { report_.ClearReport(); }
void QtHost::AppendReport(std::string_view line) { report_.AppendReport(FromJobText(utf8_, line)); }
void QtHost::AppendNote(const QString& note) {
  report_.ShowReport();
  report_.AppendReport(note);
  report_.Flush();
}
void QtHost::LockReport() { report_.LockReport(); }

void QtHost::PlayNotification() {
  if (play_) play_();
}

void QtHost::Warn(std::string_view text) {
  // Only one warning is held: an earlier one still waiting is shown before the new one replaces
  // it.
  if (!warning_.isEmpty()) boxes_.Show(parent_, MessageBoxes::Kind::kWarning, TakeWarning());
  warning_ = FromJobText(utf8_, text);
}

QString QtHost::TakeWarning() {
  report_.Flush();
  QString warning = std::move(warning_);
  // A moved-from string has no guaranteed content; Warn relies on it being empty.
  warning_.clear();
  return warning;
}

void QtHost::PumpMessages() {
  // Reading the clock once per line would cost more than the line's own
  // formatting on short lines: it is looked at every kLinesPerClockCheck.
  if (++calls_since_check_ < kLinesPerClockCheck) return;
  // Reset even when no pump follows: if 64 calls take 20 ms, the checks at 20 and 40 ms return and
  // the one at 60 ms, on call 192, pumps.
  calls_since_check_ = 0;
  if (since_pump_.elapsed() < kPumpIntervalMs) return;
  report_.Flush();
  splash_.Tick();
  QCoreApplication::processEvents();
  // Restarted after the events, so the time they took does not count towards the next interval.
  since_pump_.start();
}

void QtHost::ShowProgress(uint64_t input_bytes_read) { splash_.SetProgress(input_bytes_read); }

}  // namespace quillox
