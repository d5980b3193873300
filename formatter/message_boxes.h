// The message boxes of the formatter's windows, reached through one small
// interface so that tests answer them in advance instead of a person.
#ifndef QUILLOX_FORMATTER_MESSAGE_BOXES_H_
#define QUILLOX_FORMATTER_MESSAGE_BOXES_H_

#include <QString>

class QWidget;

namespace quillox {

class MessageBoxes {
 public:
  enum class Kind { kPlain, kInformation, kWarning, kError, kQuestion };

  virtual ~MessageBoxes() = default;

  // A modal box with a single OK button. kPlain carries no icon and the
  // application's title as its caption.
  virtual void Show(QWidget* parent, Kind kind, const QString& text) = 0;

  // A modal box with the buttons Yes and No; true for Yes. Closing the box
  // any other way counts as No.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
};

// The real boxes: QMessageBox.
class QtMessageBoxes : public MessageBoxes {
 public:
  void Show(QWidget* parent, Kind kind, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_MESSAGE_BOXES_H_
