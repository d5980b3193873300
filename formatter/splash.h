// The busy panel: a small borderless window in the middle of the screen
// while a run works, with how much of the input has been read.
#ifndef QUILLOX_FORMATTER_SPLASH_H_
#define QUILLOX_FORMATTER_SPLASH_H_

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>

class QFrame;
class QLabel;
class QProgressBar;

namespace quillox {

class TSplashF : public QWidget {
  Q_OBJECT

 public:
  TSplashF();  // created hidden

  // A run starts on an input of `input_bytes` (0 when unknown). The panel
  // comes up at once, or, with a show delay, at the first Tick after that
  // delay: a run shorter than it shows no window at all.
  void BeginRun(uint64_t input_bytes);
  // Bytes of the input read so far.
  void SetProgress(uint64_t bytes_read);
  // Called while the run lets the windows work: shows the panel when its
  // delay has passed and brings the progress display up to date.
  void Tick();
  void EndRun();  // hidden

  void setShowDelay(int milliseconds) { show_delay_ms_ = milliseconds; }
  QLabel* Label1() const { return label_; }
  QProgressBar* Progress() const { return progress_; }

 private:
  QFrame* panel_;
  QLabel* label_;
  QProgressBar* progress_;
  QElapsedTimer since_start_;
  uint64_t input_bytes_ = 0;
  uint64_t bytes_read_ = 0;
  bool running_ = false;
  int show_delay_ms_ = 0;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_SPLASH_H_
