/*
 * Builds each message box on the stack and runs it modally, so a call returns only after the user
 * has answered. The kind of message alone decides the caption and icon, through two lookups that
 * Show shares; AskYesNo fixes its kind to a question.
 */
#include "formatter/message_boxes.h"

#include <QMessageBox>

#include "formatter/window_texts.h"

namespace quillox {

namespace {

QString TitleOf(MessageBoxes::Kind kind) {
  switch (kind) {
    case MessageBoxes::Kind::kPlain:
      return QString::fromUtf8(texts::kApplicationTitle);
    case MessageBoxes::Kind::kInformation:
      return QString::fromUtf8(texts::kInformationTitle);
    case MessageBoxes::Kind::kWarning:
      return QString::fromUtf8(texts::kWarningTitle);
    case MessageBoxes::Kind::kError:
      return QString::fromUtf8(texts::kErrorTitle);
    case MessageBoxes::Kind::kQuestion:
      return QString::fromUtf8(texts::kConfirmTitle);
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new kind is not handled.
  return {};
}

QMessageBox::Icon IconOf(MessageBoxes::Kind kind) {
  switch (kind) {
    case MessageBoxes::Kind::kPlain:
      return QMessageBox::NoIcon;
    case MessageBoxes::Kind::kInformation:
      return QMessageBox::Information;
    case MessageBoxes::Kind::kWarning:
      return QMessageBox::Warning;
    case MessageBoxes::Kind::kError:
      return QMessageBox::Critical;
    case MessageBoxes::Kind::kQuestion:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

void QtMessageBoxes::Show(QWidget* parent, Kind kind, const QString& text) {
  QMessageBox box(IconOf(kind), TitleOf(kind), text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtMessageBoxes::AskYesNo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, TitleOf(Kind::kQuestion), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  // Enter therefore answers Yes, while Escape or closing the box gives No, the button with the
  // reject role.
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace quillox
