// Qt's own texts follow the user's language: the buttons of a box and the
// file dialog speak Japanese on a Japanese desktop.
#include "formatter/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "formatter/gui_test_doubles.h"

namespace quillox {
namespace {

// The translators installed by a test go when it ends.
class QtTranslationsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // InstallQtTranslations makes the application the translator's parent, which is how it is
    // found here. findChildren returns a separate list, so deleting children does not disturb the
    // loop.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }
};

// Builds a new box on each call, so the label comes from the translators installed at that moment.
// Only Yes and No exist in it; for another button, button() would return null.
QString ButtonText(QMessageBox::StandardButton which) {
  QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
  return box.button(which)->text();
}

TEST_F(QtTranslationsTest, BoxButtonsAndTheFileDialogSpeakJapanese) {
  ASSERT_TRUE(InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)))
      << "qt6-translations-l10n is not installed";
  EXPECT_TRUE(ButtonText(QMessageBox::Yes).contains(QStringLiteral("はい"))) << ButtonText(QMessageBox::Yes);
  EXPECT_TRUE(ButtonText(QMessageBox::No).contains(QStringLiteral("いいえ"))) << ButtonText(QMessageBox::No);

  QFileDialog dialog;
  // A native dialog would offer no Qt button box to search; this option makes Qt build its own
  // widgets.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QStringList texts;
  for (const QAbstractButton* b : buttons->buttons()) texts << b->text();
  // Looks for the word within the joined labels, since a label may also carry a shortcut mark.
  EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("開く"))) << texts.join(' ');
  EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("キャンセル"))) << texts.join(' ');
}

TEST_F(QtTranslationsTest, ALanguageWithoutTranslationsKeepsQtsEnglish) {
  EXPECT_FALSE(InstallQtTranslations(QLocale(QLocale::C)));
  // Needs the Japanese translator of the other test to be gone, which TearDown sees to. The
  // ampersand marks the shortcut key.
  EXPECT_EQ(ButtonText(QMessageBox::Yes), QStringLiteral("&Yes"));
}

}  // namespace
}  // namespace quillox
