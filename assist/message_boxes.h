// The message boxes of the mail assist, reached through one interface so
// that tests can answer them and see what they said.
#ifndef QUILLOX_ASSIST_MESSAGE_BOXES_H_
#define QUILLOX_ASSIST_MESSAGE_BOXES_H_

#include <QString>
#include <exception>

class QWidget;

namespace crvl {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // A modal error box with an OK button.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // A modal warning box with an OK button.
  virtual void Warning(QWidget* parent, const QString& text) = 0;
  // A modal question with the buttons Yes and No; true for Yes.
  virtual bool Question(QWidget* parent, const QString& text) = 0;

  // The boxes in use: the real ones unless a test has installed others.
  static MessageBoxes& Current();
  // Installs `boxes` (not owned; nullptr: the real ones again).
  static void Install(MessageBoxes* boxes);
};

// The application's error report: an error box with the error's text, for
// an error that ended the handling of a drop or of the command line.
void ReportException(QWidget* parent, const std::exception& error);
void ReportUnknownException(QWidget* parent);

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MESSAGE_BOXES_H_
