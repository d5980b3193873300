// The report window: the messages of the current job, one per line.
#ifndef QUILLOX_FORMATTER_REPORT_FORM_H_
#define QUILLOX_FORMATTER_REPORT_FORM_H_

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace quillox {

class TEform : public QWidget {
  Q_OBJECT

 public:
  // Created hidden and empty, centred on the screen. Its controls are made
  // when the window is first shown or its text is first needed: a job that
  // reports nothing never sets up the fonts they take.
  TEform();

  // The window's size as the layout rule counts it: the client area plus
  // a frame of kFrame (the rule keeps the same gaps whatever frame the
  // window manager draws, and none at all under Xvfb or offscreen).
  static constexpr QSize kFrame{8, 27};
  static constexpr QSize kCreationOuterSize{595, 289};

  void ShowReport();  // visible (not modal) and raised
  void HideReport();  // invisible; the text stays
  void ClearReport();
  // Adds a line as the new last line, read-only or not. Lines are collected
  // and reach the text at the next Flush (or when the window is shown), so
  // that a run reporting many lines is not slowed by the text layout.
  void AppendReport(const QString& line);
  void Flush();
  // The user can no longer edit the text; appending still works.
  void LockReport();

  QString ReportText();  // flushes first
  QPlainTextEdit* memo();
  QPushButton* CloseButton();

  void setVisible(bool visible) override;

  // The layout rule: the memo fills the width and is H - 72 high; the
  // button stands at left W - 99, top H - 65 (W, H: the outer size).
  void FormResize();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CloseButtonClick();
  void BuildControls();

  QPlainTextEdit* memo_ = nullptr;
  bool read_only_ = false;  // the memo's state until it exists
  QPushButton* close_button_ = nullptr;
  QStringList pending_;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_REPORT_FORM_H_
