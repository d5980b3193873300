/*
 * Shows the mail assist's settings in a small fixed dialog and writes them back when OK is
 * pressed. Each showing reloads the controls from the shared ReadingOptions, so edits dropped by
 * cancel do not come back the next time. The two check boxes enable the controls that depend on
 * them, and OK checks the handle's encoding before it touches a field.
 */
#include "assist/setting_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <optional>

#include "assist/message_boxes.h"
#include "assist/ui_font.h"
#include "base/sjis_codec.h"

namespace crvl {

namespace {

// The spinners hold 16-bit positions; a field beyond them shows the
// nearest end of the spinner's range.
int SpinnerPosition(int32_t value) {
  // For example, 40000 becomes 32767 here, and a spinner with the range 0 to 80 then shows 80.
  if (value < -32768) return -32768;
  if (value > 32767) return 32767;
  return value;
}

}  // namespace

TFSetting::TFSetting(ReadingOptions* fields, QWidget* parent) : QDialog(parent), fields_(fields) {
  setObjectName(QStringLiteral("FSetting"));
  setWindowTitle(QStringLiteral("動作設定"));
  setFont(AssistFont());
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(236, 209);
  setModal(true);

  CBInsHandle = new QCheckBox(QStringLiteral("ハンドルを入れる"), this);
  CBInsHandle->setGeometry(16, 10, 200, 20);

  GBHandle = new QGroupBox(QStringLiteral("ハンドルの設定"), this);
  GBHandle->setGeometry(16, 34, 204, 80);
  GBHandle->setEnabled(false);
  Label1 = new QLabel(QStringLiteral("ハンドル位置"), GBHandle);
  Label1->setGeometry(10, 22, 80, 22);
  UDHandlePos = new QSpinBox(GBHandle);
  UDHandlePos->setGeometry(96, 22, 56, 22);
  UDHandlePos->setRange(0, 80);
  UDHandlePos->setValue(65);
  UDHandlePos->setWrapping(false);
  Label2 = new QLabel(QStringLiteral("ハンドル名"), GBHandle);
  Label2->setGeometry(10, 50, 80, 22);
  EHandle = new QLineEdit(GBHandle);
  EHandle->setGeometry(96, 50, 98, 22);

  CBFixAdress = new QCheckBox(QStringLiteral("固定行をメールアドレスとする"), this);
  CBFixAdress->setGeometry(16, 122, 210, 20);
  UDAdressLine = new QSpinBox(this);
  UDAdressLine->setGeometry(34, 146, 44, 22);
  UDAdressLine->setRange(1, 2);
  UDAdressLine->setValue(1);
  UDAdressLine->setWrapping(false);
  Label3 = new QLabel(QStringLiteral("行目がメールアドレス"), this);
  Label3->setGeometry(84, 146, 140, 22);

  BOK = new QPushButton(QStringLiteral("OK"), this);
  BOK->setGeometry(40, 176, 75, 25);
  BOK->setDefault(true);
  BCalcel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  BCalcel->setGeometry(124, 176, 75, 25);

  connect(CBInsHandle, &QCheckBox::clicked, this, &TFSetting::CBInsHandleClick);
  connect(CBFixAdress, &QCheckBox::clicked, this, &TFSetting::CBFixAdressClick);
  connect(BOK, &QPushButton::clicked, this, &TFSetting::BOKClick);
  connect(BCalcel, &QPushButton::clicked, this, &TFSetting::BCalcelClick);
  // The box starts unchecked, so this greys the line spinner and its label to match.
  CBFixAdressClick();
}

// The controls are loaded before the base class handles the event, so the dialog appears with
// current values.
void TFSetting::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  BOK->setFocus();
}

void TFSetting::FormShow() {
  CBInsHandle->setChecked(fields_->UseHandle);
  UDHandlePos->setValue(SpinnerPosition(fields_->HandlePos));
  EHandle->setText(QString::fromStdString(quillox::SjisToUtf8Lossy(fields_->HandleName)));
  // setChecked does not emit clicked, so the handler is called by hand; without it the group would
  // keep the enabled state of the last showing.
  CBInsHandleClick();
  CBFixAdress->setChecked(fields_->FixAdress);
  UDAdressLine->setValue(SpinnerPosition(fields_->AdressLine));
  CBFixAdressClick();
}

void TFSetting::CBInsHandleClick() {
  const bool on = CBInsHandle->isChecked();
  Label1->setEnabled(on);
  UDHandlePos->setEnabled(on);
  Label2->setEnabled(on);
  EHandle->setEnabled(on);
  GBHandle->setEnabled(on);
}

void TFSetting::CBFixAdressClick() {
  const bool on = CBFixAdress->isChecked();
  UDAdressLine->setEnabled(on);
  Label3->setEnabled(on);
}

void TFSetting::BOKClick() {
  // Converted before the first store, so a refused handle leaves all the fields as they were. The
  // check also runs when the handle box is unchecked.
  const std::optional<std::string> handle = quillox::Utf8ToSjis(EHandle->text().toStdString());
  if (!handle) {
    MessageBoxes::Current().Warning(
        this, QStringLiteral("ハンドル名に Shift_JIS で書けない文字があります。"
                             "その文字を除いてください。"));
    EHandle->setFocus();
    return;
  }
  fields_->UseHandle = CBInsHandle->isChecked();
  // The cast loses nothing, since the spinner keeps its value within 0 to 80. A stored position
  // outside that range is therefore replaced by the nearest end once OK is pressed.
  fields_->HandlePos = static_cast<int16_t>(UDHandlePos->value());
  fields_->HandleName = *handle;
  fields_->FixAdress = CBFixAdress->isChecked();
  fields_->AdressLine = static_cast<int16_t>(UDAdressLine->value());
  accept();
}

void TFSetting::BCalcelClick() { reject(); }

}  // namespace crvl
