// Whole numbers as the settings and the directives write them.
#ifndef QUILLOX_BASE_NUMBER_TEXT_H_
#define QUILLOX_BASE_NUMBER_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quillox {

// Signed 32-bit decimal: leading blanks, an optional sign, digits to the
// end. False (and `n` untouched) for anything else, overflow included.
bool TextToNum(std::string_view text, int32_t& n);
std::string NumToText(int32_t n);

}  // namespace quillox

#endif  // QUILLOX_BASE_NUMBER_TEXT_H_
