/*
 * Shows the messages of a job in a top-level window whose two controls are built late. Appended
 * lines wait in pending_ until a flush joins them into the memo, and both flushing and showing the
 * window build the controls when they are still absent. Each method that touches the memo
 * therefore either goes through BuildControls or checks memo_ for null first. A lock requested
 * before the memo exists is kept in read_only_ and applied when it is built.
 */
#include "formatter/report_form.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "formatter/window_font.h"
#include "formatter/window_texts.h"

namespace quillox {

TEform::TEform()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName("Eform");
  setWindowTitle(QString::fromUtf8(texts::kReportCaption));
  ApplyWindowFont(this);
  // The client area becomes 587 x 262, which is 595 x 289 less the 8 x 27 frame.
  resize(kCreationOuterSize - kFrame);
  FormResize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kCreationOuterSize.width() / 2, kCreationOuterSize.height() / 2));
  }
}

void TEform::BuildControls() {
  if (memo_ != nullptr) return;
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memo");
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A file dragged over the report must never become text in it.
  memo_->setAcceptDrops(false);
  memo_->setReadOnly(read_only_);

  close_button_ = new QPushButton(QStringLiteral("閉じる"), this);
  close_button_->setObjectName("CloseButton");
  connect(close_button_, &QPushButton::clicked, this, &TEform::CloseButtonClick);
  // The window may have been resized before the controls existed, and no resize event follows
  // their creation, so they are placed here.
  FormResize();
  // Qt leaves a child hidden when it is added to a parent that is already visible.
  if (isVisible()) {
    memo_->show();
    close_button_->show();
  }
}

QPlainTextEdit* TEform::memo() {
  BuildControls();
  return memo_;
}

QPushButton* TEform::CloseButton() {
  BuildControls();
  return close_button_;
}

void TEform::setVisible(bool visible) {
  // Building before the base call lets the controls appear together with the window.
  if (visible) BuildControls();
  QWidget::setVisible(visible);
}

void TEform::ShowReport() {
  Flush();
  show();
  raise();
  activateWindow();
}

void TEform::HideReport() { hide(); }

void TEform::ClearReport() {
  pending_.clear();
  if (memo_ != nullptr) memo_->clear();
}

void TEform::AppendReport(const QString& line) { pending_.append(line); }

void TEform::Flush() {
  if (pending_.isEmpty()) return;
  BuildControls();
  // One block of text per flush keeps the document's layout work small.
  memo_->appendPlainText(pending_.join(QLatin1Char('\n')));
  pending_.clear();
}

void TEform::LockReport() {
  Flush();
  read_only_ = true;
  if (memo_ != nullptr) memo_->setReadOnly(true);
}

// With nothing pending and no memo yet, this returns an empty string without building the
// controls.
QString TEform::ReportText() {
  Flush();
  return memo_ != nullptr ? memo_->toPlainText() : QString();
}

void TEform::FormResize() {
  const int w = width() + kFrame.width();
  const int h = height() + kFrame.height();
  if (memo_ == nullptr) return;
  // At the creation size h is 289, so the memo is 217 high.
  memo_->setGeometry(0, 0, width(), h - 72);
  close_button_->setGeometry(w - 99, h - 65, 89, 33);
}

void TEform::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TEform::CloseButtonClick() { close(); }

}  // namespace quillox
