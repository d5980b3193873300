/*
 * Runs the validator over a table of strings, checking verdict, signal and unchanged input, then
 * checks the Shift_JIS conversions in both directions, a failing one included.
 */
#include "formatter/cp932_validator.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "formatter/gui_test_doubles.h"
#include "formatter/window_text.h"
#include "testing/sjis.h"

namespace quillox {
namespace {

struct Case {
  const char* text;
  bool acceptable;
  const char* refused;  // the characters named when refused
};

TEST(Cp932ValidatorTest, AcceptsWhatCodePage932HoldsAndNamesTheRest) {
  Cp932Validator validator;
  QSignalSpy spy(&validator, &Cp932Validator::refused);
  // A refused character that occurs twice is named once, and the acceptable ones around it are
  // left out: "a𠮷b𠮷" reports just "𠮷".
  for (const Case& c : {Case{"", true, ""}, Case{".MPP", true, ""}, Case{"、。」ー～！", true, ""},
                        Case{"①ⅱ≒￢", true, ""}, Case{"ｱｲｳ", true, ""}, Case{"a𠮷b𠮷", false, "𠮷"},
                        Case{"é", false, "é"}, Case{"한글。", false, "한글"}}) {
    QString text = QString::fromUtf8(c.text);
    int pos = 0;
    const auto state = validator.validate(text, pos);
    EXPECT_EQ(state == QValidator::Acceptable, c.acceptable) << c.text;
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << "never changed: " << c.text;
    if (!c.acceptable) {
      // Stops the test here, since taking the last entry of an empty spy is not allowed.
      ASSERT_FALSE(spy.isEmpty()) << c.text;
      // Taking the entry out empties the spy again, so the next refused case must emit a signal of
      // its own to pass.
      EXPECT_EQ(spy.takeLast().at(0).toString(), QString::fromUtf8(c.refused)) << c.text;
    }
  }
}

TEST(WindowTextTest, ShiftJisRoundTripsAndDamagedBytesShowAsQuestionMarks) {
  const std::string sjis = testing::Sjis("整形～①");
  EXPECT_EQ(FromSjis(sjis), QString::fromUtf8("整形～①"));
  EXPECT_EQ(ToSjis(QString::fromUtf8("整形～①")), sjis);
  EXPECT_FALSE(ToSjis(QString::fromUtf8("😀")));
  // A lead byte without its trail byte.
  EXPECT_EQ(FromSjis("ab\x82"), QString("ab?"));
}

}  // namespace
}  // namespace quillox
