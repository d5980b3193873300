/*
 * Checks with real pictures that the icon's file is read late, that copies share the result until
 * one is changed, and that a resource and a missing file both work through the same engine.
 */
#include "formatter/window_icon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>

#include "testing/disk_files.h"
#include "formatter/window_text.h"

namespace quillox {
namespace {

TEST(WindowIconTest, TheFileIsReadWhenTheIconIsFirstUsedNotWhenItIsMade) {
  testing::TempDir dir;
  const QString file = FromNative((dir.path() / "アイコン.png").native());
  // Made before its file exists, as the program makes it before any
  // window needs it.
  const QIcon icon = IconReadOnFirstUse(file);
  const QIcon copy = icon;

  QImage picture(24, 24, QImage::Format_ARGB32);
  picture.fill(QColor(10, 200, 30));
  // Saved only now: had the icon read its file when it was made, the checks below would find no
  // sizes.
  ASSERT_TRUE(picture.save(file, "PNG"));

  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
  const QImage drawn = icon.pixmap(24, 24).toImage();
  ASSERT_EQ(drawn.size(), QSize(24, 24));
  EXPECT_EQ(drawn.pixelColor(12, 12), QColor(10, 200, 30));
  // A copy shares what was read; one changed on its own keeps the picture.
  EXPECT_EQ(copy.availableSizes(), QList<QSize>{QSize(24, 24)});
  QIcon changed = copy;
  QPixmap small(16, 16);
  small.fill(Qt::red);
  // Adding a picture detaches `changed`, which clones the engine with its 24x24 picture. The 16x16
  // one makes two sizes there, while `icon` still has one.
  changed.addPixmap(small);
  EXPECT_EQ(changed.availableSizes().size(), 2);
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
}

TEST(WindowIconTest, TheProgramsIconAndAMissingFile) {
  const QIcon program = IconReadOnFirstUse(QStringLiteral(":/quillox/quillox.png"));
  EXPECT_FALSE(program.isNull());
  EXPECT_TRUE(program.availableSizes().contains(QSize(48, 48)));
  EXPECT_FALSE(program.pixmap(32, 32).isNull());

  testing::TempDir dir;
  // No file is ever written here, so the first use yields an empty icon.
  const QIcon missing = IconReadOnFirstUse(FromNative((dir.path() / "none.png").native()));
  EXPECT_TRUE(missing.availableSizes().isEmpty());
  EXPECT_TRUE(missing.pixmap(32, 32).isNull());
}

}  // namespace
}  // namespace quillox
