// TFAbout: the version box of the mail assist.
#ifndef QUILLOX_ASSIST_ABOUT_FORM_H_
#define QUILLOX_ASSIST_ABOUT_FORM_H_

#include <QDialog>

class QLabel;
class QPushButton;

namespace crvl {

// Registers the program's resources (the icon); any number of calls.
void EnsureResources();

class TFAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFAbout(QWidget* parent = nullptr);

  QLabel* Image1;  // the program's icon, 32 x 32
  QLabel* Label1;  // name and version
  QLabel* Label2;  // the credit line
  QPushButton* BOK;

  void BOKClick();
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_ABOUT_FORM_H_
