/*
 * Shows text as unwrapped lines and draws just those that the scroll bars bring into sight.
 * SetText records where each line starts and how wide the widest is in columns, UpdateScrollBars
 * turns both into scroll ranges, and paintEvent reads the bars' values back to choose its lines.
 * The vertical bar counts lines and the horizontal one pixels. The ranges depend on text, viewport
 * size and font, so a change to any of these has to reach UpdateScrollBars.
 */
#include "assist/mail_text_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace crvl {

namespace {

constexpr int kMargin = 4;
// A line up to this many characters is drawn whole; of a longer one only
// the stretch in sight (shaping a line costs its whole length).
constexpr qsizetype kDrawWhole = 2000;

// Works on single UTF-16 units. あ (U+3042) falls in the second range and is wide, while half-width
// ｱ (U+FF71) lies beyond U+FF60 and is not.
bool IsWide(char16_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0xD800 && c <= 0xDBFF);  // a pair: mostly wide
}

// Columns: a wide character is two, a trail surrogate nothing, others one.
int Columns(QStringView line) {
  int columns = 0;
  const char16_t* p = line.utf16();
  for (qsizetype i = 0; i < line.size(); ++i) {
    const char16_t c = p[i];
    // The lead surrogate has already counted two for the pair.
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    columns += IsWide(c) ? 2 : 1;
  }
  return columns;
}

}  // namespace

MailTextView::MailTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  // With both bars always there, a new range does not show or hide one and so does not resize the
  // viewport in turn.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

void MailTextView::SetText(const QString& text) {
  text_ = text;
  starts_.clear();
  widest_columns_ = 0;
  qsizetype start = 0;
  // "a\n\n" gives starts 0 and 2 and then stops at 3, the size: a closing LF opens no further
  // line. Text without one still yields its last line.
  while (start < text_.size()) {
    qsizetype end = text_.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text_.size();
    starts_.push_back(start);
    widest_columns_ =
        std::max(widest_columns_, Columns(QStringView(text_).mid(start, end - start)));
    start = end + 1;
  }
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  // Bars that already stood at 0 report no change, so the repaint is asked for here.
  viewport()->update();
}

int MailTextView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

// `i` must be below LineCount(), as the index is not checked. The result points into text_ and is
// good until the next SetText.
QStringView MailTextView::Line(qsizetype i) const {
  const qsizetype start = starts_[static_cast<size_t>(i)];
  qsizetype end = i + 1 < LineCount() ? starts_[static_cast<size_t>(i + 1)] - 1 : text_.size();
  if (end > start && end == text_.size() && text_.endsWith(QLatin1Char('\n'))) --end;
  return QStringView(text_).mid(start, end - start);
}

QString MailTextView::toPlainText() const {
  if (text_.endsWith(QLatin1Char('\n'))) return text_.left(text_.size() - 1);
  return text_;
}

void MailTextView::UpdateScrollBars() {
  const QFontMetrics metrics = viewport()->fontMetrics();
  const int line_height = std::max(1, metrics.lineSpacing());
  // Whole lines that fit, but at least one, so that a tiny viewport still has a page to step by.
  // With 500 lines and 10 visible the last top line is 490.
  const int visible = std::max(1, (viewport()->height() - 2 * kMargin) / line_height);
  verticalScrollBar()->setRange(0, std::max<int>(0, static_cast<int>(LineCount()) - visible));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
  // Multiplied in 64 bits and halved last, so an odd kana width is not rounded for each column.
  // 2,000,000 columns at 12 pixels a kana make 12,000,000 pixels plus the margins.
  const qint64 widest =
      static_cast<qint64>(widest_columns_) * metrics.horizontalAdvance(QChar(0x3042)) / 2 +
      2 * kMargin;
  const int page = viewport()->width();
  horizontalScrollBar()->setRange(
      0, static_cast<int>(std::clamp<qint64>(widest - page, 0, 1'000'000'000)));
  horizontalScrollBar()->setPageStep(page);
  horizontalScrollBar()->setSingleStep(std::max(1, metrics.averageCharWidth() * 2));
}

void MailTextView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  const QFontMetrics metrics = viewport()->fontMetrics();
  const int line_height = std::max(1, metrics.lineSpacing());
  const int dx = horizontalScrollBar()->value();
  const int page = viewport()->width();
  // drawText takes the baseline. The loop compares the line's top with the viewport's height, so a
  // line cut off at the bottom is still drawn.
  int y = kMargin + metrics.ascent();
  for (qsizetype i = verticalScrollBar()->value();
       i < LineCount() && y - metrics.ascent() < viewport()->height(); ++i, y += line_height) {
    const QStringView line = Line(i);
    if (line.size() <= kDrawWhole) {
      painter.drawText(kMargin - dx, y, line.toString());
      continue;
    }
    // Only the stretch in sight: from the character at the left edge, as
    // many as can fill the width.
    qsizetype begin = 0;
    int x = 0;
    const int wide = metrics.horizontalAdvance(QChar(0x3042));
    // Adds up estimated widths without shaping anything. With kana 12 pixels wide and an offset of
    // 100, it stops after 8 characters at x = 96, so drawing starts just left of the edge.
    while (begin < line.size() && x + wide < dx) {
      x += IsWide(line[begin].unicode()) ? wide : wide / 2;
      ++begin;
    }
    // Allows for characters a quarter of a kana wide: 300 pixels at 12 a kana give 100, and 8 to
    // spare. The inner max keeps a tiny font from dividing by zero.
    const qsizetype count =
        std::min<qsizetype>(line.size() - begin, page / std::max(1, wide / 4) + 8);
    painter.drawText(kMargin + x - dx, y, line.mid(begin, count).toString());
  }
}

void MailTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A taller viewport lowers the maximum, and the bar pulls its value back into the new range.
  UpdateScrollBars();
}

void MailTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateScrollBars();
}

// Keys go through the bars' own actions, so they move by the steps set in UpdateScrollBars and
// stop at its limits. Home and End move along the line, or with Control through the text.
void MailTextView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  const bool control = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up:
      v->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Down:
      v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case Qt::Key_PageUp:
      v->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      v->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case Qt::Key_Left:
      h->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Right:
      h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case Qt::Key_Home:
      (control ? v : h)->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Qt::Key_End:
      (control ? v : h)->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

}  // namespace crvl
