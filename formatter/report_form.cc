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

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memo");
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A file dragged over the report must never become text in it.
  memo_->setAcceptDrops(false);

  close_button_ = new QPushButton(QStringLiteral("閉じる"), this);
  close_button_->setObjectName("CloseButton");
  connect(close_button_, &QPushButton::clicked, this, &TEform::CloseButtonClick);

  resize(kCreationOuterSize - kFrame);
  FormResize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kCreationOuterSize.width() / 2, kCreationOuterSize.height() / 2));
  }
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
  memo_->clear();
}

void TEform::AppendReport(const QString& line) { pending_.append(line); }

void TEform::Flush() {
  if (pending_.isEmpty()) return;
  // One block of text per flush keeps the document's layout work small.
  memo_->appendPlainText(pending_.join(QLatin1Char('\n')));
  pending_.clear();
}

void TEform::LockReport() {
  Flush();
  memo_->setReadOnly(true);
}

QString TEform::ReportText() {
  Flush();
  return memo_->toPlainText();
}

void TEform::FormResize() {
  const int w = width() + kFrame.width();
  const int h = height() + kFrame.height();
  memo_->setGeometry(0, 0, width(), h - 72);
  close_button_->setGeometry(w - 99, h - 65, 89, 33);
}

void TEform::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TEform::CloseButtonClick() { close(); }

}  // namespace quillox
