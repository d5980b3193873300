/*
 * Decides by trial conversion to Shift_JIS, signalling the unconvertible characters before it
 * returns Invalid.
 */
#include "formatter/cp932_validator.h"

#include "formatter/window_text.h"

namespace quillox {

QValidator::State Cp932Validator::validate(QString& input, int& pos) const {
  (void)pos;
  if (ToSjis(input)) return Acceptable;
  emit refused(CharactersOutsideCp932(input));
  return Invalid;
}

}  // namespace quillox
