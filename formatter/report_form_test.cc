/*
 * Checks the report window through its public methods: where the controls stand at several sizes,
 * how lines travel from AppendReport to the memo, and what still holds when calls come before the
 * controls exist. The order of calls matters, because memo(), CloseButton() and a visible show
 * create the controls, so the tests of late creation look for children instead of asking for them.
 */
#include "formatter/report_form.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "formatter/gui_test_doubles.h"

namespace quillox {
namespace {

// The outer size includes kFrame; the other numbers are what the layout rule must give for it.
struct LayoutCase {
  QSize outer;
  int memo_height, button_top, button_left;
};

TEST(ReportFormTest, LayoutFollowsTheOuterSize) {
  TEform report;
  report.show();
  // At creation: the memo 587 x 217 at the top, the button at 496, 224.
  EXPECT_EQ(report.size() + TEform::kFrame, QSize(595, 289));
  EXPECT_EQ(report.memo()->geometry(), QRect(0, 0, 587, 217));
  EXPECT_EQ(report.CloseButton()->geometry(), QRect(496, 224, 89, 33));
  EXPECT_EQ(report.CloseButton()->text(), QString::fromUtf8("閉じる"));
  EXPECT_EQ(report.windowTitle(), QString::fromUtf8("報告"));
  EXPECT_FALSE(report.windowFlags() & Qt::WindowMaximizeButtonHint);

  // For 400 x 200 the rule gives a height of 200 - 72 = 128, a top of 200 - 65 = 135 and a left of
  // 400 - 99 = 301. The last case returns to the creation size to show that nothing drifts.
  for (const LayoutCase& c :
       {LayoutCase{{400, 200}, 128, 135, 301}, LayoutCase{{800, 600}, 528, 535, 701},
        LayoutCase{{595, 289}, 217, 224, 496}}) {
    report.resize(c.outer - TEform::kFrame);
    EXPECT_EQ(report.memo()->height(), c.memo_height) << c.outer.width();
    EXPECT_EQ(report.memo()->width(), report.width()) << c.outer.width();
    EXPECT_EQ(report.CloseButton()->y(), c.button_top) << c.outer.width();
    EXPECT_EQ(report.CloseButton()->x(), c.button_left) << c.outer.width();
  }
}

TEST(ReportFormTest, LinesAppendInOrderAndLockingKeepsAppending) {
  TEform report;
  EXPECT_FALSE(report.isVisible());
  report.AppendReport("一行目");
  report.ShowReport();
  EXPECT_TRUE(report.isVisible());
  report.AppendReport("二行目");
  report.LockReport();
  // This line is added after the lock and reaches the memo only through the flush in ReportText,
  // so it proves that a read-only memo still takes appended text.
  report.AppendReport("三行目");
  EXPECT_EQ(report.ReportText(), QString::fromUtf8("一行目\n二行目\n三行目"));
  EXPECT_TRUE(report.memo()->isReadOnly());
  EXPECT_FALSE(report.memo()->acceptDrops());

  // The button closes the window, which only hides it; the object and its text live on.
  report.CloseButton()->click();
  EXPECT_FALSE(report.isVisible());
  EXPECT_EQ(report.ReportText(), QString::fromUtf8("一行目\n二行目\n三行目"));  // text stays
  report.ClearReport();
  report.AppendReport("次の仕事");
  EXPECT_EQ(report.ReportText(), QString::fromUtf8("次の仕事"));
  EXPECT_TRUE(report.memo()->isReadOnly());  // never editable again
}

TEST(ReportFormTest, WhatHappensBeforeTheTextIsMadeReachesIt) {
  // A run that reports nothing clears and locks the report without ever
  // needing its text control.
  TEform report;
  report.ClearReport();
  report.LockReport();
  report.HideReport();
  // Searching the children leaves the window as it is, whereas memo() would build the control
  // being looked for.
  EXPECT_TRUE(report.findChildren<QPlainTextEdit*>().isEmpty());
  EXPECT_TRUE(report.ReportText().isEmpty());

  report.AppendReport("一行目");
  report.ShowReport();
  // Flush and setVisible both ask for the controls during ShowReport, yet only one memo may
  // result.
  ASSERT_EQ(report.findChildren<QPlainTextEdit*>().size(), 1);
  EXPECT_TRUE(report.memo()->isVisible());
  EXPECT_TRUE(report.memo()->isReadOnly());
  // Reading the memo directly shows that ShowReport itself flushed, since ReportText would flush
  // first.
  EXPECT_EQ(report.memo()->toPlainText(), QString::fromUtf8("一行目"));
  EXPECT_EQ(report.memo()->geometry(), QRect(0, 0, 587, 217));
  // The text comes first in the tab order, then the close button.
  const auto next_tab_stop = [](QWidget* w) {
    // Widgets that do not take the Tab key are skipped, the report window among them.
    do {
      w = w->nextInFocusChain();
    } while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  EXPECT_EQ(next_tab_stop(&report), report.memo());
  EXPECT_EQ(next_tab_stop(report.memo()), report.CloseButton());
  EXPECT_EQ(next_tab_stop(report.CloseButton()), report.memo());
}

TEST(ReportFormTest, ClearDropsLinesNotYetShown) {
  TEform report;
  report.AppendReport("a");
  report.ClearReport();
  EXPECT_TRUE(report.ReportText().isEmpty());
}

}  // namespace
}  // namespace quillox
