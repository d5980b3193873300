/*
 * Checks the view's line index against texts with and without a closing LF, then its keys and
 * drawing on a shown widget with one very long line.
 */
#include "assist/mail_text_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

namespace crvl {
namespace {

TEST(MailTextViewTest, LinesAsGivenEachEndedByLf) {
  MailTextView view;
  struct Case {
    QString text;
    QStringList lines;
  } cases[] = {
      {"", {}},
      {"one\n", {"one"}},
      {"one\n\ntwo\n", {"one", "", "two"}},
      {"a\n\n", {"a", ""}},
      {"no end", {"no end"}},
      {"日本語\n  字下げ\t\n", {"日本語", "  字下げ\t"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    view.SetText(c.text);
    ASSERT_EQ(view.LineCount(), c.lines.size());
    for (qsizetype i = 0; i < c.lines.size(); ++i) EXPECT_EQ(view.Line(i), c.lines[i]);
    // Joining puts LF between lines only, so the closing one is gone while an empty last line
    // still leaves its separator.
    EXPECT_EQ(view.toPlainText(), c.lines.join('\n'));
  }
}

TEST(MailTextViewTest, ScrollsBothWaysByKeysAndShowsALongLine) {
  MailTextView view;
  view.resize(300, 200);
  view.show();
  QString text;
  for (int i = 0; i < 500; ++i) text += QString("行 %1\n").arg(i);
  // Far beyond kDrawWhole, so painting takes the branch for a stretch of a line.
  text += QString(1'000'000, QChar(0x3042)) + "\n";  // one line of a million kana
  view.SetText(text);
  QScrollBar* v = view.verticalScrollBar();
  QScrollBar* h = view.horizontalScrollBar();
  EXPECT_GT(v->maximum(), 400);
  EXPECT_GT(h->maximum(), 1'000'000);  // as wide as the long line
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_GT(v->value(), 5);
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(v->value(), v->maximum());
  QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_GT(h->value(), 0);
  // The short lines are now far out to the left, so whatever is drawn belongs to the long one.
  h->setValue(h->maximum() / 2);
  // The middle of the long line is drawn: something other than background.
  const QImage shot = view.viewport()->grab().toImage();
  // At the end of the text the bottom margin lies below the last line, so this corner shows
  // background.
  const QRgb background = shot.pixel(shot.width() - 1, shot.height() - 1);
  bool drawn = false;
  for (int y = 0; y < shot.height() && !drawn; ++y) {
    for (int x = 0; x < shot.width() && !drawn; ++x) drawn = shot.pixel(x, y) != background;
  }
  EXPECT_TRUE(drawn);
  QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(v->value(), 0);
}

}  // namespace
}  // namespace crvl
