// The help page explains every message the window can show.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "engine/message_texts.h"
#include "formatter/gui_test_doubles.h"
#include "core/settings_texts.h"
#include "formatter/window_text.h"
#include "formatter/window_texts.h"

namespace quillox {
namespace {

// The message as the page names it: its first sentence.
QString FirstSentence(const QString& text) {
  // A text with none of the stops is kept whole.
  qsizetype end = text.size();
  for (const QChar stop : {QChar(0x3002) /* 。 */, QChar(0xFF1A) /* ： */, QChar('\n')}) {
    const qsizetype at = text.indexOf(stop);
    // The earliest stop wins, whatever the order they are tried in. A 。 or ： stays in the
    // sentence, a line break does not: in "ab：c\nd" the colon at 2 sets end to 3, the break at 4
    // is not below 3, and "ab：" results.
    if (at >= 0 && at < end) end = at + (stop == QChar('\n') ? 0 : 1);
  }
  return text.left(end);
}

TEST(HelpPageTest, EveryMessageOfTheWindowIsExplained) {
  QFile page(QStringLiteral(QUILLOX_HELP_PAGE));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  // The search starts at the messages section, so words found only earlier in the page do not
  // count.
  const QString messages = html.mid(html.indexOf(QStringLiteral("id=\"messages\"")));
  // kIniNotRewritten is filled in for both encodings, since a save can be refused in either
  // direction.
  const QString own[] = {
      QString::fromUtf8(texts::kWaveFileWrong),
      QString::fromUtf8(texts::kSoundTooLong),
      QString::fromUtf8(texts::kNoSoundDevice),
      QString::fromUtf8(texts::kSaveFailed),
      QString::fromUtf8(texts::kIniReadOnly),
      QString::fromUtf8(texts::kIniUnreadable),
      QString::fromUtf8(texts::kIniUnreadableOnSave),
      QString::fromUtf8(texts::kRunIoError),
      QString::fromUtf8(texts::kFieldNotSjis),
      QString::fromUtf8(texts::kFieldNotUtf8),
      QString::fromUtf8(texts::kHelpMissing),
      QString::fromUtf8(texts::kHelpFailed),
      QString::fromUtf8(texts::kIniNotRewritten).arg(QStringLiteral("Shift_JIS")),
      QString::fromUtf8(texts::kIniNotRewritten).arg(QStringLiteral("UTF-8")),
  };
  const char* shared[] = {texts::kCannotOpenForRead, texts::kCannotOpenForWrite,
                          texts::kNotAJobExtension, texts::kOneFileOnly};
  std::vector<QString> all(std::begin(own), std::end(own));
  // These texts are held in Shift_JIS and must be converted before they can be compared with the
  // page.
  for (const char* sjis : shared) all.push_back(FromSjis(sjis));
  for (const QString& message : all) {
    // EXPECT lets the loop go on, so one run lists every message the page lacks.
    EXPECT_TRUE(messages.contains(FirstSentence(message))) << FirstSentence(message);
  }
}

}  // namespace
}  // namespace quillox
