/*
 * Builds a fixed-size modal dialog entirely in its constructor: a picture, two lines of text and
 * an OK button that closes it as accepted. The widgets are children of the dialog, so Qt deletes
 * them with it and the stored pointers own nothing.
 */
#include "formatter/about_form.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "formatter/window_font.h"
#include "formatter/window_texts.h"
#include "quillox_version.h"

// The icon is a resource of a static library: it is registered by hand.
static void InitQuilloxResources() { Q_INIT_RESOURCE(quillox); }

namespace quillox {

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  // Has to come before the pixmap is loaded below: without the registration the resource path
  // finds nothing and the label stays blank.
  InitQuilloxResources();
  setObjectName("AboutForm");
  setWindowTitle(QString::fromUtf8(texts::kAboutCaption));
  ApplyWindowFont(this);
  setFixedSize(416, 168);
  setModal(true);

  image_ = new QLabel(this);
  image_->setObjectName("Image1");
  image_->setGeometry(24, 32, 41, 41);
  image_->setAlignment(Qt::AlignCenter);
  image_->setPixmap(QIcon(QStringLiteral(":/quillox/quillox.png")).pixmap(32, 32));

  name_ = new QLabel(QString::fromUtf8(texts::kProductName) + QStringLiteral(" ver ") +
                         QStringLiteral(QUILLOX_VERSION),
                     this);
  name_->setObjectName("Label1");
  name_->setGeometry(88, 32, 306, 18);

  credit_ = new QLabel(QString::fromUtf8(texts::kCredit), this);
  credit_->setObjectName("Label2");
  credit_->setGeometry(86, 72, 306, 18);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName("OKbutton");
  // Centred in the fixed width: (416 - 89) / 2 gives 163.
  ok_->setGeometry(163, 120, 89, 33);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);  // OKbuttonClick

  // With no primary screen the dialog is left unplaced. Otherwise its top left corner goes 208
  // pixels left of and 84 above the centre of the usable area.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

}  // namespace quillox
