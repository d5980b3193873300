// TFSetting: the behaviour settings of the mail assist (the handle in the
// title, the fixed address line), edited on a copy and stored into the
// main window's settings by OK.
#ifndef QUILLOX_ASSIST_SETTING_FORM_H_
#define QUILLOX_ASSIST_SETTING_FORM_H_

#include <QDialog>

#include "assist/mail_reader.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace crvl {

class TFSetting : public QDialog {
  Q_OBJECT

 public:
  // `fields`: the main window's settings (not owned; must outlive this).
  TFSetting(ReadingOptions* fields, QWidget* parent = nullptr);

  // The controls, for the main window's tests.
  QCheckBox* CBInsHandle;
  QGroupBox* GBHandle;
  QLabel* Label1;
  QSpinBox* UDHandlePos;  // with its edit EHandlePos
  QLabel* Label2;
  QLineEdit* EHandle;
  QCheckBox* CBFixAdress;
  QSpinBox* UDAdressLine;  // with its edit EAdressLine
  QLabel* Label3;
  QPushButton* BOK;
  QPushButton* BCalcel;

  // Loads the controls from the fields (each time the dialog opens).
  void FormShow();
  void CBInsHandleClick();
  void CBFixAdressClick();
  // Stores the controls into the fields and closes the dialog. A handle
  // that code page 932 cannot hold is refused with a warning; the dialog
  // then stays open.
  void BOKClick();
  // Closes the dialog; nothing is stored.
  void BCalcelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ReadingOptions* fields_;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_SETTING_FORM_H_
