#include "engine/prohibited.h"

#include "base/dbcs.h"
#include "engine/unicode_width.h"

namespace quillox {

void ProhibitedList::Assign(std::string_view list) {
  list_.assign(list);
  first_.reset();
  pairs_.reset();
  pair_keys_.clear();
  for (size_t p = 1; p <= list.size(); NextCharPos(list, p)) {
    const unsigned char b = static_cast<unsigned char>(list[p - 1]);
    first_[b] = true;
    if (p < list.size()) {
      const uint16_t key = static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(list[p]));
      pairs_[key] = true;
      pair_keys_.push_back(key);
    }
  }
}

bool ProhibitedList::ContainsLong(std::string_view token) const {
  return CharPos(token, list_) > 0;
}

void Utf8ProhibitedList::Assign(std::string_view list) {
  list_.assign(list);
  boundary_.assign(list.size() + 1, false);
  single_.reset();
  starts_.reset();
  const char* begin = list_.data();
  const char* end = begin + list_.size();
  for (const char* p = begin; p < end;) {
    boundary_[static_cast<size_t>(p - begin)] = true;
    starts_[static_cast<unsigned char>(*p)] = true;
    const Utf8Cluster c = NextUtf8Cluster(p, end, false);
    const unsigned char b = static_cast<unsigned char>(*p);
    // A valid cluster of one code point of at most three bytes, decoded.
    if (c.valid && c.length == 1 && b < 0x80) {
      single_[b] = true;
    } else if (c.valid && c.length == 2 && b < 0xE0) {
      single_[(b & 0x1F) << 6 | (static_cast<unsigned char>(p[1]) & 0x3F)] = true;
    } else if (c.valid && c.length == 3 && b >= 0xE0 && b < 0xF0) {
      single_[(b & 0x0F) << 12 | (static_cast<unsigned char>(p[1]) & 0x3F) << 6 |
              (static_cast<unsigned char>(p[2]) & 0x3F)] = true;
    }
    p += c.length;
  }
  boundary_[list_.size()] = true;
}

bool Utf8ProhibitedList::Find(std::string_view token) const {
  if (!starts_[static_cast<unsigned char>(token[0])]) return false;
  for (size_t at = list_.find(token); at != std::string::npos; at = list_.find(token, at + 1)) {
    if (boundary_[at] && boundary_[at + token.size()]) return true;
  }
  return false;
}

bool Utf8ProhibitedList::ContainsLong(std::string_view token) const {
  if (Find(token)) return true;
  // What trails a character in its cluster is not ASCII: ASCII words and
  // bytes need no second look.
  if (static_cast<unsigned char>(token.back()) < 0x80 || !IsValidUtf8(token)) return false;
  // A character followed by marks or invisible characters keeps the rule of
  // the character (。 with a zero-width non-joiner, 」 with a variation
  // selector), and a decomposed character that of its composed form (ゝ
  // with the voiced sound mark is ゞ).
  const size_t base = Utf8LengthBeforeExtenders(token);
  if (base > 0 && base < token.size() && Contains(token.substr(0, base))) return true;
  std::string composed;
  return Utf8ComposedDiffers(token, composed) && Contains(composed);
}

}  // namespace quillox
