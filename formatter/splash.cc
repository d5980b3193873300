/*
 * Builds a small frameless busy panel and drives it through one run at a time. BeginRun resets the
 * counts and starts the clock, SetProgress only stores a byte count, and Tick turns that count
 * into a bar position and shows a delayed panel. After EndRun, Tick does nothing until the next
 * BeginRun.
 */
#include "formatter/splash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>

#include "formatter/window_font.h"
#include "formatter/window_texts.h"

namespace quillox {

namespace {
constexpr int kProgressSteps = 1000;
}

TSplashF::TSplashF() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName("SplashF");
  setWindowTitle(QString::fromUtf8(texts::kSplashCaption));
  ApplyWindowFont(this);
  setFixedSize(229, 34);

  panel_ = new QFrame(this);
  panel_->setObjectName("Panel1");
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel_->setLineWidth(1);
  panel_->setGeometry(0, 0, 229, 34);

  label_ = new QLabel(QString::fromUtf8(texts::kSplashLabel), panel_);
  label_->setObjectName("Label1");
  label_->setGeometry(21, 5, 188, 18);

  // A thin bar under the label: how far the run has read its input.
  progress_ = new QProgressBar(panel_);
  progress_->setObjectName("Progress");
  progress_->setRange(0, kProgressSteps);
  progress_->setTextVisible(false);
  progress_->setGeometry(21, 25, 188, 5);

  // Without a screen the panel keeps its default position. On a 1920x1080 area at the origin,
  // centre (959, 539) less (114, 17) gives (845, 522).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void TSplashF::BeginRun(uint64_t input_bytes) {
  input_bytes_ = input_bytes;
  bytes_read_ = 0;
  running_ = true;
  progress_->setValue(0);
  since_start_.start();
  if (show_delay_ms_ <= 0) {
    show();
    raise();
  }
}

void TSplashF::SetProgress(uint64_t bytes_read) { bytes_read_ = bytes_read; }

void TSplashF::Tick() {
  if (!running_) return;
  if (isHidden() && since_start_.elapsed() >= show_delay_ms_) {
    show();
    raise();
  }
  if (input_bytes_ > 0) {
    // Capped so the value stays within the bar's range. Multiplying before dividing keeps the
    // fraction: 512 of 2048 bytes gives 250.
    const uint64_t read = std::min(bytes_read_, input_bytes_);
    progress_->setValue(static_cast<int>(read * kProgressSteps / input_bytes_));
  }
}

void TSplashF::EndRun() {
  running_ = false;
  hide();
}

}  // namespace quillox
