#include "formatter/open_dialog.h"

#include <QFileDialog>

namespace quillox {

QtOpenDialog::QtOpenDialog() = default;
QtOpenDialog::~QtOpenDialog() = default;

std::optional<QString> QtOpenDialog::ChooseFile(QWidget* parent, const QString& directory,
                                                const QString& filter) {
  if (!dialog_) {
    dialog_ = std::make_unique<QFileDialog>(parent);
    dialog_->setFileMode(QFileDialog::ExistingFile);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog has no read-only choice to hide: it only opens.
  }
  // The first use starts in the configured directory; later uses start
  // where the last file was chosen, as the dialog remembers it.
  if (!used_) dialog_->setDirectory(directory);
  dialog_->setNameFilter(filter);
  if (dialog_->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog_->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  used_ = true;
  return files.first();
}

}  // namespace quillox
