// MMailText: the read-only view of the mail body, no word wrap, scroll
// bars both ways.
//
// It keeps the lines as they are and draws only those in sight, so a mail
// at the size limit (tens of megabytes, or one line of that length) shows
// at once and costs little more memory than its text. A rich text view
// lays out and keeps glyphs for every character of a line it shows, which
// for one long line takes minutes and gigabytes.
#ifndef QUILLOX_ASSIST_MAIL_TEXT_VIEW_H_
#define QUILLOX_ASSIST_MAIL_TEXT_VIEW_H_

#include <QAbstractScrollArea>
#include <QString>
#include <QStringView>
#include <vector>

namespace crvl {

class MailTextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit MailTextView(QWidget* parent = nullptr);

  // Replaces the text shown and scrolls to the top left. `text` is the
  // lines, each ended by LF (the clipboard's text: the two share it).
  void SetText(const QString& text);
  qsizetype LineCount() const { return static_cast<qsizetype>(starts_.size()); }
  QStringView Line(qsizetype i) const;
  // The lines joined with LF.
  QString toPlainText() const;

  // The first line in sight and the horizontal offset in pixels.
  int FirstVisibleLine() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The scroll range comes from the widest line in columns (a wide East
  // Asian character two, others one, at half a kana's width each) rather
  // than from measuring: measuring means shaping every character.
  void UpdateScrollBars();

  QString text_;
  std::vector<qsizetype> starts_;  // where each line begins in text_
  int widest_columns_ = 0;
};

}  // namespace crvl

#endif  // QUILLOX_ASSIST_MAIL_TEXT_VIEW_H_
