// Keeps an edit field to what code page 932 can hold: typed or pasted text
// with a character outside it is refused as a whole (never replaced), and
// `refused` names the characters so the window can say why.
#ifndef QUILLOX_FORMATTER_CP932_VALIDATOR_H_
#define QUILLOX_FORMATTER_CP932_VALIDATOR_H_

#include <QValidator>

namespace quillox {

class Cp932Validator : public QValidator {
  Q_OBJECT

 public:
  explicit Cp932Validator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& pos) const override;

 signals:
  void refused(const QString& characters) const;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_CP932_VALIDATOR_H_
