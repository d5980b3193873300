// Qt's own texts (the buttons of the boxes, the file dialog) in the user's
// language, from the distribution's Qt translations.
#ifndef QUILLOX_FORMATTER_QT_TRANSLATIONS_H_
#define QUILLOX_FORMATTER_QT_TRANSLATIONS_H_

#include <QLocale>

namespace quillox {

// Installs Qt's translation for `locale` on the application (which must
// exist). False when none is installed for it (Qt's texts stay English).
bool InstallQtTranslations(const QLocale& locale = QLocale::system());

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_QT_TRANSLATIONS_H_
