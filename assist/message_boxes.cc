/*
 * Shows the mail assist's errors, warnings and questions in Qt's modal boxes, unless Install has
 * put another set in their place. The two report functions fetch the set through Current on each
 * call, so an Install takes effect from the next report on.
 */
#include "assist/message_boxes.h"

#include <QMessageBox>

namespace crvl {

namespace {

class QtMessageBoxes : public MessageBoxes {
 public:
  void Error(QWidget* parent, const QString& text) override {
    QMessageBox::critical(parent, QStringLiteral("Corvelle"), text);
  }
  void Warning(QWidget* parent, const QString& text) override {
    QMessageBox::warning(parent, QStringLiteral("Corvelle"), text);
  }
  bool Question(QWidget* parent, const QString& text) override {
    // No is the default button, so pressing Enter at once gives false.
    return QMessageBox::question(parent, QStringLiteral("Corvelle"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
};

MessageBoxes* installed = nullptr;

}  // namespace

MessageBoxes& MessageBoxes::Current() {
  static QtMessageBoxes real;
  return installed != nullptr ? *installed : real;
}

void MessageBoxes::Install(MessageBoxes* boxes) { installed = boxes; }

void ReportException(QWidget* parent, const std::exception& error) {
  MessageBoxes::Current().Error(parent, QString::fromUtf8(error.what()));
}

void ReportUnknownException(QWidget* parent) {
  MessageBoxes::Current().Error(parent, QStringLiteral("不明なエラーが起きました。"));
}

}  // namespace crvl
