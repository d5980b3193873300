/*
 * Parses and prints signed 32-bit decimals; parsing accumulates in 64 bits, so a value out of
 * range is seen before it is narrowed.
 */
#include "base/number_text.h"

#include <charconv>

#include "base/dbcs.h"

namespace quillox {

bool TextToNum(std::string_view text, int32_t& n) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Lets 2147483648 through, since a minus sign may still make it INT32_MIN; stopping here keeps
    // a long run of digits from overflowing `value`.
    if (value > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  n = static_cast<int32_t>(value);
  return true;
}

std::string NumToText(int32_t n) {
  char buf[16];
  auto result = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, result.ptr);
}

}  // namespace quillox
