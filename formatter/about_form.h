// The About box: the program's icon, name and version, and its credit line.
#ifndef QUILLOX_FORMATTER_ABOUT_FORM_H_
#define QUILLOX_FORMATTER_ABOUT_FORM_H_

#include <QDialog>

class QLabel;
class QPushButton;

namespace quillox {

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* parent = nullptr);  // created hidden

  QLabel* Image1() const { return image_; }
  QLabel* Label1() const { return name_; }
  QLabel* Label2() const { return credit_; }
  QPushButton* OKbutton() const { return ok_; }

 private:
  QLabel* image_;
  QLabel* name_;
  QLabel* credit_;
  QPushButton* ok_;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_ABOUT_FORM_H_
