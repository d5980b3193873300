/*
 * Builds the modal version dialog in code, with its children at fixed pixel positions, and
 * registers the resource that holds its icon. The constructor registers before it loads the
 * pixmap, as the path would not resolve otherwise.
 */
#include "assist/about_form.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "assist/ui_font.h"
#include "quillox_version.h"

// The icon is a resource of a static library: it is registered by hand.
static void InitCrvlResources() { Q_INIT_RESOURCE(crvl); }

namespace crvl {

// The static's initializer runs once, on the first call. The helper it calls stands outside the
// namespace because Q_INIT_RESOURCE cannot be used inside one.
void EnsureResources() {
  static const bool done = (InitCrvlResources(), true);
  (void)done;
}

TFAbout::TFAbout(QWidget* parent) : QDialog(parent) {
  EnsureResources();
  setObjectName(QStringLiteral("FAbout"));
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  setFont(AssistFont());
  // This replaces the whole set of flags, so Qt::Dialog has to be named again.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(297, 109);
  setModal(true);

  Image1 = new QLabel(this);
  Image1->setGeometry(16, 16, 32, 32);
  Image1->setPixmap(QIcon(QStringLiteral(":/crvl/crvl.png")).pixmap(32, 32));

  Label1 = new QLabel(
      QStringLiteral("Corvelle  メール作成補助  Version %1").arg(QStringLiteral(QUILLOX_VERSION)),
      this);
  Label1->setGeometry(60, 12, 230, 18);
  Label2 = new QLabel(QStringLiteral("the Quillox project\n<corvelle@example.org>"), this);
  Label2->setGeometry(60, 32, 230, 34);

  BOK = new QPushButton(QStringLiteral("OK"), this);
  // Centred: (297 - 75) / 2 = 111.
  BOK->setGeometry(111, 72, 75, 25);
  BOK->setDefault(true);
  connect(BOK, &QPushButton::clicked, this, &TFAbout::BOKClick);
}

void TFAbout::BOKClick() { accept(); }

}  // namespace crvl
