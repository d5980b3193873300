// The open-file dialog of the File button, behind a small interface so that
// tests choose the file instead of a person.
#ifndef QUILLOX_FORMATTER_OPEN_DIALOG_H_
#define QUILLOX_FORMATTER_OPEN_DIALOG_H_

#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace quillox {

class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // Shows the dialog in `directory` with the one filter `filter` (a name and
  // its patterns, "送受信ファイル (*.TXT *.MPP)"); the chosen file's full
  // path, or nullopt when the user cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* parent, const QString& directory,
                                            const QString& filter) = 0;
};

// The real dialog: one QFileDialog for the whole program, so that it keeps
// the file chosen last (and its directory) from one use to the next.
class QtOpenDialog : public OpenDialog {
 public:
  QtOpenDialog();
  ~QtOpenDialog() override;
  std::optional<QString> ChooseFile(QWidget* parent, const QString& directory,
                                    const QString& filter) override;

 private:
  std::unique_ptr<QFileDialog> dialog_;
  bool used_ = false;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_OPEN_DIALOG_H_
